{ The independent side of the XML packet peer test: Free Pascal's fcl-db, which loads and
  saves client-dataset XML datapackets through TBufDataset.

    packet_peer dump FILE         loads FILE and prints its fields and rows
    packet_peer write-data FILE   saves a dataset of many field types to FILE, prints it
    packet_peer write-delta FILE  saves a dataset with a change log to FILE

  Printed form, shared with the C++ side of the test:
    FIELD <name> <field type name> <size>
    ROW <update status> <name>=<value> ...     (the rows the dataset shows, in order)
    ORIGINAL                                   (then the rows again after CancelUpdates)
  Values: NULL, S:<hex of Windows-1252 text>, W:<hex of UTF-8 text>, I:<integer>,
  B:TRUE|FALSE, F:<hex of the IEEE double>, D:yyyy-mm-dd hh:nn:ss.zzz, X:<hex of bytes>. }
program packet_peer;

{$mode objfpc}{$H+}

uses
  cwstring, SysUtils, Classes, DB, BufDataset, xmldatapacketreader;

function Hex(const s: RawByteString): string;
var
  i: Integer;
begin
  Result := '';
  for i := 1 to Length(s) do
    Result := Result + IntToHex(Ord(s[i]), 2);
end;

function HexBytes(const b: TBytes): string;
var
  i: Integer;
begin
  Result := '';
  for i := 0 to Length(b) - 1 do
    Result := Result + IntToHex(b[i], 2);
end;

function FloatBits(d: Double): string;
var
  q: QWord absolute d;
begin
  Result := IntToHex(q, 16);
end;

function ValueText(f: TField): string;
begin
  if f.IsNull then
    Exit('NULL');
  case f.DataType of
    ftString, ftFixedChar, ftGuid, ftMemo:
      Result := 'S:' + Hex(f.AsString);
    ftWideString, ftWideMemo:
      Result := 'W:' + Hex(UTF8Encode(f.AsWideString));
    ftSmallint, ftInteger, ftWord, ftLargeint, ftAutoInc:
      Result := 'I:' + IntToStr(f.AsLargeInt);
    ftBoolean:
      Result := 'B:' + BoolToStr(f.AsBoolean, 'TRUE', 'FALSE');
    ftFloat, ftCurrency, ftBCD:
      Result := 'F:' + FloatBits(f.AsFloat);
    ftDate, ftTime, ftDateTime:
      Result := 'D:' + FormatDateTime('yyyy"-"mm"-"dd hh":"nn":"ss"."zzz', f.AsDateTime);
    ftBytes, ftVarBytes:
      Result := 'X:' + HexBytes(f.AsBytes);
    ftBlob, ftGraphic:
      Result := 'X:' + Hex(f.AsString);
  else
    Result := '?' + FieldTypeNames[f.DataType];
  end;
end;

procedure PrintRows(d: TBufDataset);
var
  i: Integer;
  line: string;
begin
  d.First;
  while not d.EOF do
  begin
    line := 'ROW ' + IntToStr(Ord(d.UpdateStatus));
    for i := 0 to d.Fields.Count - 1 do
      line := line + ' ' + d.Fields[i].FieldName + '=' + ValueText(d.Fields[i]);
    WriteLn(line);
    d.Next;
  end;
end;

procedure Print(d: TBufDataset);
var
  i: Integer;
begin
  for i := 0 to d.FieldDefs.Count - 1 do
    with d.FieldDefs[i] do
      WriteLn('FIELD ', Name, ' ', FieldTypeNames[DataType], ' ', Size);
  PrintRows(d);
end;

procedure Dump(const FileName: string);
var
  d: TBufDataset;
begin
  d := TBufDataset.Create(nil);
  try
    d.LoadFromFile(FileName, dfXML);
    Print(d);
    d.CancelUpdates;
    WriteLn('ORIGINAL');
    PrintRows(d);
  finally
    d.Free;
  end;
end;

procedure WriteData(const FileName: string);
var
  d: TBufDataset;
begin
  d := TBufDataset.Create(nil);
  try
    d.FieldDefs.Add('S', ftString, 20);
    d.FieldDefs.Add('WS', ftWideString, 20);
    d.FieldDefs.Add('SI', ftSmallint);
    d.FieldDefs.Add('I', ftInteger);
    d.FieldDefs.Add('LI', ftLargeint);
    d.FieldDefs.Add('B', ftBoolean);
    d.FieldDefs.Add('F', ftFloat);
    d.FieldDefs.Add('C', ftCurrency);
    d.FieldDefs.Add('D', ftDate);
    d.FieldDefs.Add('T', ftTime);
    d.FieldDefs.Add('BY', ftBytes, 4);
    d.FieldDefs.Add('BL', ftBlob);
    d.FieldDefs.Add('M', ftMemo);
    d.FieldDefs.Add('WM', ftWideMemo);
    d.FieldDefs.Add('G', ftGuid, 38);
    d.FieldDefs.Add('AI', ftAutoInc);
    d.CreateDataset;
    d.Open;
    d.Append;
    d.FieldByName('S').AsString := 'S'#$E3'o Jos'#$E9' '#$80' <&"''>';
    d.FieldByName('WS').AsWideString := UTF8Decode('A'#$C3#$A7#$C3#$A3'o '#$E2#$82#$AC);
    d.FieldByName('SI').AsInteger := -32768;
    d.FieldByName('I').AsInteger := 2147483647;
    d.FieldByName('LI').AsLargeInt := -9000000000000000000;
    d.FieldByName('B').AsBoolean := True;
    d.FieldByName('F').AsFloat := 0.1;
    d.FieldByName('C').AsCurrency := 12.5;
    d.FieldByName('D').AsDateTime := EncodeDate(2024, 2, 29);
    d.FieldByName('T').AsDateTime := EncodeTime(13, 14, 15, 678);
    TBytesField(d.FieldByName('BY')).AsBytes := TBytes.Create(0, 1, 254, 255);
    d.FieldByName('BL').AsString := #0#1#127#128#255'abc';
    d.FieldByName('M').AsString := 'linha 1'#13#10'linha 2 '#$E7;
    d.FieldByName('WM').AsWideString := UTF8Decode('memo '#$E2#$82#$AC' '#$C3#$A9);
    d.FieldByName('G').AsString := '{0F1E2D3C-4B5A-6978-8796-A5B4C3D2E1F0}';
    d.Post;
    d.Append;
    d.FieldByName('S').AsString := '';
    d.FieldByName('B').AsBoolean := False;
    d.FieldByName('F').AsFloat := -1E20;
    d.Post;
    d.MergeChangeLog;
    // The writer formats dates with the process's formats; these are the format's own.
    DefaultFormatSettings.ShortDateFormat := 'yyyymmdd';
    DefaultFormatSettings.LongTimeFormat := 'hh:nn:sszzz';
    d.SaveToFile(FileName, dfXML);
    Print(d);
  finally
    d.Free;
  end;
end;

procedure WriteDelta(const FileName: string);
var
  d: TBufDataset;
  i: Integer;
begin
  d := TBufDataset.Create(nil);
  try
    d.FieldDefs.Add('K', ftInteger);
    d.FieldDefs.Add('V', ftString, 10);
    d.CreateDataset;
    d.Open;
    for i := 1 to 3 do
    begin
      d.Append;
      d.Fields[0].AsInteger := i;
      d.Fields[1].AsString := 'v' + IntToStr(i);
      d.Post;
    end;
    d.MergeChangeLog;
    d.First;
    d.Edit;
    d.Fields[1].AsString := 'changed';
    d.Post;
    d.Next;
    d.Delete;
    d.Append;
    d.Fields[0].AsInteger := 4;
    d.Fields[1].AsString := 'new';
    d.Post;
    d.SaveToFile(FileName, dfXML);
  finally
    d.Free;
  end;
end;

begin
  // Texts of the dataset are Windows-1252, as inside the server.
  DefaultSystemCodePage := 1252;
  if ParamCount <> 2 then
  begin
    WriteLn(StdErr, 'usage: packet_peer dump|write-data|write-delta FILE');
    Halt(2);
  end;
  if ParamStr(1) = 'dump' then
    Dump(ParamStr(2))
  else if ParamStr(1) = 'write-data' then
    WriteData(ParamStr(2))
  else if ParamStr(1) = 'write-delta' then
    WriteDelta(ParamStr(2))
  else
    Halt(2);
end.
