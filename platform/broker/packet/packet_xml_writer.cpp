// Writes a DataPacket as an XML datapacket. The document is written by hand rather than
// through a DOM: the layout is flat, and a DOM of a large packet would take several times
// the memory of its text.
#include <string>

#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/broker/packet/packet_text.h"
#include "platform/broker/packet/packet_xml.h"
#include "platform/broker/packet/packet_xml_types.h"

namespace platform::broker {
namespace {

using base::EDataPacketError;
using base::Variant;

// Names are Windows-1252 text; the accented letters of the code page are XML name
// characters too, but the punctuation and symbols above 0x7F are not.
bool IsNameStart(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' ||
         (c >= 0xC0 && c != 0xD7 && c != 0xF7);
}
bool IsNameChar(unsigned char c) {
  return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xB7;
}

void CheckName(const std::string& name, const char* what) {
  bool ok = !name.empty() && IsNameStart(static_cast<unsigned char>(name[0]));
  for (std::size_t i = 1; ok && i < name.size(); ++i) {
    ok = IsNameChar(static_cast<unsigned char>(name[i]));
  }
  if (!ok) {
    throw EDataPacketError(std::string("The ") + what + " name '" + name +
                           "' cannot be written as an XML name");
  }
}

class XmlOut {
 public:
  void Raw(std::string_view s) { out_ += s; }

  // Tab, line feed and carriage return are written as references: a reader normalises them
  // to blanks when they stand literally in an attribute. Returns false, having written part
  // of the text, when the text holds a control character that XML 1.0 cannot carry.
  bool Escaped(std::string_view ansi) {
    for (char c : base::AnsiToUtf8(ansi)) {
      switch (c) {
        case '&':
          out_ += "&amp;";
          break;
        case '<':
          out_ += "&lt;";
          break;
        case '>':
          out_ += "&gt;";
          break;
        case '"':
          out_ += "&quot;";
          break;
        case '\t':
          out_ += "&#9;";
          break;
        case '\n':
          out_ += "&#10;";
          break;
        case '\r':
          out_ += "&#13;";
          break;
        default:
          if (static_cast<unsigned char>(c) < 0x20) return false;
          out_ += c;
      }
    }
    return true;
  }

  // THROWS EDataPacketError naming the attribute, a field or parameter (`owner_kind`), for a
  // text XML cannot carry.
  void Attribute(std::string_view name, std::string_view ansi_value,
                 const char* owner_kind = "Field") {
    out_ += ' ';
    out_ += base::AnsiToUtf8(name);
    out_ += "=\"";
    if (!Escaped(ansi_value)) {
      throw EDataPacketError(std::string(owner_kind) + " '" + std::string(name) +
                             "' holds a control character that XML cannot carry");
    }
    out_ += '"';
  }

  std::string Take() { return std::move(out_); }

 private:
  std::string out_;
};

void WriteFields(XmlOut& out, const std::vector<PacketField>& fields) {
  out.Raw("<FIELDS>");
  for (const PacketField& f : fields) {
    CheckName(f.name, "field");
    if (f.name == "RowState") {
      throw EDataPacketError("A field named RowState cannot be written as XML");
    }
    const xml::XmlFieldType t = xml::XmlTypeOf(f.type);
    out.Raw("<FIELD");
    out.Attribute("attrname", f.name);
    out.Attribute("fieldtype", t.fieldtype);
    if (!t.subtype.empty()) out.Attribute("SUBTYPE", t.subtype);
    if (HasSize(f.type)) out.Attribute("WIDTH", std::to_string(f.size));
    if (f.type == PacketFieldType::kBcd) out.Attribute("DECIMALS", std::to_string(f.decimals));
    if (f.required) out.Attribute("required", "true");
    if (f.read_only) out.Attribute("readonly", "true");
    if (f.hidden) out.Attribute("hidden", "true");
    if (f.children.empty()) {
      out.Raw("/>");
    } else {
      out.Raw(">");
      WriteFields(out, f.children);
      out.Raw("</FIELD>");
    }
  }
  out.Raw("</FIELDS>");
}

std::string ChangeLogText(const DataPacket& packet) {
  std::string text;
  const auto add = [&](std::size_t row, std::size_t base, int state) {
    if (!text.empty()) text += ' ';
    text += std::to_string(row) + ' ' + std::to_string(base) + ' ' + std::to_string(state);
  };
  // Rows count from 1; an insertion has no base row and a deletion names itself.
  for (const ChangeRecord& c : packet.Changes()) {
    switch (c.kind) {
      case ChangeKind::kModified:
        add(c.new_row + 1, c.old_row + 1, 8);
        break;
      case ChangeKind::kInserted:
        add(c.new_row + 1, 0, 4);
        break;
      case ChangeKind::kDeleted:
        add(c.old_row + 1, c.old_row + 1, 2);
        break;
    }
  }
  return text;
}

void WriteParams(XmlOut& out, const DataPacket& packet) {
  out.Raw("<PARAMS");
  if (!packet.Changes().empty()) out.Attribute("CHANGE_LOG", ChangeLogText(packet));
  if (packet.IsDelta()) out.Attribute("DATASET_DELTA", "1");
  if (packet.Lcid()) out.Attribute("LCID", std::to_string(*packet.Lcid()));
  for (const PacketParam& p : packet.Params()) {
    CheckName(p.name, "parameter");
    out.Attribute(p.name, p.value, "The parameter");
  }
  out.Raw("/>");
}

// The attribute text of a scalar value.
std::string ValueText(const PacketField& field, const Variant& value) {
  switch (field.type) {
    case PacketFieldType::kInt16:
    case PacketFieldType::kUInt16:
    case PacketFieldType::kInt32:
    case PacketFieldType::kInt64:
    case PacketFieldType::kAutoInc:
      return std::to_string(value.AsInt64());
    case PacketFieldType::kBoolean:
      return value.AsBoolean() ? "TRUE" : "FALSE";
    case PacketFieldType::kFloat:
    case PacketFieldType::kCurrency:
    case PacketFieldType::kBcd:
      return FormatPacketFloat(value.AsFloat());
    case PacketFieldType::kDate:
      return FormatPacketDateTime(kXmlDatePattern, value.AsDateTime());
    case PacketFieldType::kTime:
      return FormatPacketDateTime(kXmlTimePattern, value.AsDateTime());
    case PacketFieldType::kDateTime:
      return FormatPacketDateTime(kXmlDateTimePattern, value.AsDateTime());
    default:
      if (IsBinaryType(field.type)) return EncodeBase64(value.AsBytes());
      return value.AsString();  // the text types
  }
}

void WriteRow(XmlOut& out, const std::vector<PacketField>& fields, RowState state,
              const PacketValues& values);

// Composite values are child elements of their row, named after the field, holding one ROW
// (ADT, array) or one ROW per detail row (dataset).
void WriteComposite(XmlOut& out, const PacketField& field, const Variant& value) {
  const std::string name = base::AnsiToUtf8(field.name);
  out.Raw("<" + name + ">");
  if (field.type == PacketFieldType::kDataSet) {
    for (const Variant& row : value.AsArray()) {
      WriteRow(out, field.children, RowState::kUnchanged, row.AsArray());
    }
  } else {
    WriteRow(out, field.children, RowState::kUnchanged, value.AsArray());
  }
  out.Raw("</" + name + ">");
}

void WriteRow(XmlOut& out, const std::vector<PacketField>& fields, RowState state,
              const PacketValues& values) {
  out.Raw("<ROW");
  if (state != RowState::kUnchanged) {
    out.Attribute("RowState", std::to_string(static_cast<int>(state)));
  }
  bool has_composite = false;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    // Null and unassigned values are left out.
    if (values[i].IsClear()) continue;
    if (IsCompositeType(fields[i].type)) {
      has_composite = true;
      continue;
    }
    out.Attribute(fields[i].name, ValueText(fields[i], values[i]));
  }
  if (!has_composite) {
    out.Raw("/>");
    return;
  }
  out.Raw(">");
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (!values[i].IsClear() && IsCompositeType(fields[i].type)) {
      WriteComposite(out, fields[i], values[i]);
    }
  }
  out.Raw("</ROW>");
}

}  // namespace

std::string DataPacketToXml(const DataPacket& packet) {
  XmlOut out;
  out.Raw("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n");
  out.Raw("<DATAPACKET Version=\"2.0\"><METADATA>");
  WriteFields(out, packet.Fields());
  WriteParams(out, packet);
  out.Raw("</METADATA><ROWDATA>");
  for (const PacketRow& row : packet.Rows()) WriteRow(out, packet.Fields(), row.state, row.values);
  out.Raw("</ROWDATA></DATAPACKET>\n");
  return out.Take();
}

}  // namespace platform::broker
