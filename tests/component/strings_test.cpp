/*
 * Tests string lists and collections: splitting and joining text, reporting changes, and assigning
 * by copy. The list tests count calls of the OnChange handler, so each expected number depends on
 * the steps before it. The collection test fills its items through TTestParam, which can be made
 * to refuse a copy.
 */
#include "platform/component/strings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/base/errors.h"
#include "platform/component/collection.h"
#include "test_classes.h"

namespace platform::component::fixture {
namespace {

std::vector<std::string> Lines(const TStrings& list) { return {list.begin(), list.end()}; }

TEST(Strings, TextEndsEveryLineWithCrLfAndSplitsAtAnyLineBreak) {
  // A break ends a line and does not start another: "\r\n" is one empty line, while "" is no line
  // at all.
  struct Case {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\rc", {"a", "b", "c"}},
      {"\r\n", {""}},
      {"a\r\n\r\nb", {"a", "", "b"}},
  };
  for (const Case& c : cases) {
    TStringList list;
    list.SetText(c.text);
    EXPECT_EQ(Lines(list), c.lines) << c.text;
  }
  const TStringList list{"SELECT 1", "FROM DUAL"};
  EXPECT_EQ(list.Text(), "SELECT 1\r\nFROM DUAL\r\n");
}

TEST(Strings, EveryChangeIsReportedOnceAndAssignCopies) {
  TStringList list;
  int changes = 0;
  // The handler refers to local variables, so it is valid only within this test.
  list.SetOnChange(TNotifyEvent([&](TObject* sender) {
    EXPECT_EQ(sender, &list);
    ++changes;
  }));
  TStringList source{"a", "b"};
  list.Assign(source);
  list.Assign(source);  // the same lines again: still a change
  EXPECT_EQ(changes, 2);
  // Changing the source afterwards must not reach the list, which holds copies.
  source.Add("c");
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"a", "b"}));

  // Three edits inside the update count as one change, from 2 to 3. The lines go from a, b to a,
  // b, c, then b, c, then B, c.
  list.BeginUpdate();
  list.Add("c");
  list.Delete(0);
  list.Put(0, "B");
  list.EndUpdate();
  EXPECT_EQ(changes, 3);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"B", "c"}));

  EXPECT_THROW(list.Strings(2), base::EListError);
  EXPECT_THROW(list.Insert(3, "x"), base::EListError);
  TCollection not_a_list(TCollection::ItemsOf<TTestParam>());
  EXPECT_THROW(list.Assign(not_a_list), base::EConvertError);
  EXPECT_EQ(Lines(list), (std::vector<std::string>{"B", "c"}));
  list.Clear();
  list.Clear();  // nothing left to clear: no change
  // One more than before: the first Clear counts, while the refused calls above reported nothing.
  EXPECT_EQ(changes, 4);
}

TEST(Collection, AssignCopiesEveryItemOrNothing) {
  TCollection target(TCollection::ItemsOf<TTestParam>());
  dynamic_cast<TTestParam&>(target.Add()).SetName("P_OLD");
  TCollection source(TCollection::ItemsOf<TTestParam>());
  dynamic_cast<TTestParam&>(source.Add()).SetName("P_CDFILIAL");
  dynamic_cast<TTestParam&>(source.Add()).SetName("P_NRGRADE");

  target.Assign(source);
  // P_OLD is gone, since Assign replaces the items instead of adding to them.
  ASSERT_EQ(target.Count(), 2);
  EXPECT_EQ(dynamic_cast<TTestParam&>(target.Items(1)).Name(), "P_NRGRADE");
  EXPECT_EQ(target.Items(1).Index(), 1);
  EXPECT_EQ(target.Items(1).Collection(), &target);

  // The refusing item is the third, so two copies have already succeeded when the assignment
  // fails. The count of 2 shows that these did not join the target's items.
  dynamic_cast<TTestParam&>(source.Add()).SetName("UNCOPYABLE");
  EXPECT_THROW(target.Assign(source), base::EConvertError);
  EXPECT_EQ(target.Count(), 2);
}

}  // namespace
}  // namespace platform::component::fixture
