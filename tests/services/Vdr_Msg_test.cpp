#include "services/Vdr_Msg.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/component/data_module.h"
#include "platform/component/reader.h"
#include "platform/component/strings.h"

namespace services {
namespace {

using platform::component::TDataModule;
using platform::component::TStringList;

TEST(TMessages, GetMessageTextGivesTheTextAfterTheKeyOfTheLastMatchingLine) {
  TMessages messages;
  EXPECT_EQ(messages.GetMessageText("OraKeyViol"), "");  // empty list

  // clang-format off
  messages.SetMessages(TStringList{
      "OraKeyViol|Registro duplicado em %s.",
      "Vazio|",
      "Dup|primeira",
      "Dup|segunda",
      "Barra|a|b",
      "SemBarra",
      "X",
      "Quebra|Linha 1\r\nLinha 2",
      "A\xC7\xC3O|acentuada",  // "AÇÃO" in Windows-1252
  });
  // clang-format on
  struct Case {
    const char* key;
    const char* text;
  } cases[] = {
      {"orakeyviol", "Registro duplicado em %s."},  // case of ASCII letters ignored
      {"Ora", ""},                                  // the bar must follow the key
      {"Vazio", ""},                                // key and bar alone
      {"Dup", "segunda"},                           // the later line wins
      {"Barra", "a|b"},                             // only the bar after the key is consumed
      {"SemBarra", ""},                             // lines without a bar never match
      {"Xyz", ""},                                  // a line shorter than key and bar
      {"", ""},
      {"QUEBRA", "Linha 1\r\nLinha 2"},
      {"a\xC7\xC3o", "acentuada"},  // ASCII letters fold, accented ones...
      {"a\xE7\xE3o", ""},           // ...do not
  };
  for (const Case& c : cases) EXPECT_EQ(messages.GetMessageText(c.key), c.text) << c.key;
}

TEST(TMessages, AssigningMessagesCopiesIntoTheComponentsOwnList) {
  TMessages messages;
  platform::component::TStrings& own = messages.Messages();
  TStringList lines{"A|um"};
  messages.SetMessages(lines);
  lines.Put(0, "A|dois");
  EXPECT_EQ(&messages.Messages(), &own);
  EXPECT_EQ(messages.GetMessageText("A"), "um");
}

TEST(TMessages, LinesAreLoadedWithTheirDataModule) {
  TDataModule module;
  platform::component::ReadComponent(module,
                                     "object dtmTeste: TDataModule\n"
                                     "  OldCreateOrder = False\n"
                                     "  object msgGerais: TMessages\n"
                                     "    Messages.Strings = (\n"
                                     "      'OraKeyViol|Registro j'#225' existe.'\n"
                                     "      'OraFKViol|Registro n'#227'o pode ser ' +\n"
                                     "        'removido.'#13#10'Existem dependentes.')\n"
                                     "  end\n"
                                     "end\n",
                                     "dtmTeste.txt");
  auto* messages = dynamic_cast<TMessages*>(module.FindComponent("msgGerais"));
  ASSERT_NE(messages, nullptr);
  EXPECT_EQ(messages->Messages().Count(), 2);
  EXPECT_EQ(messages->GetMessageText("orafkviol"),
            "Registro n\xE3o pode ser removido.\r\nExistem dependentes.");
}

}  // namespace
}  // namespace services
