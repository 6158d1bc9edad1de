// Attempt ids, the records' time form, the text form of every column and the stored form of
// device texts.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "records/columns.h"
#include "records/text_form.h"
#include "sample_attempts.h"

namespace records {
namespace {

TEST(AttemptId, IsAVersion4UuidAndFresh) {
  std::set<std::string> ids;
  for (int i = 0; i < 1000; ++i) {
    const std::string id = NewAttemptId();
    ASSERT_EQ(id.size(), 36u);
    EXPECT_EQ(id[14], '4');
    EXPECT_NE(std::string("89ab").find(id[19]), std::string::npos) << id;
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 1000u);
}

TEST(UtcTime, ReadsItsFormsAndRefusesOthers) {
  struct Case {
    const char* text;
    bool reads;
    const char* written;
  };
  for (const Case& c :
       std::initializer_list<Case>{{"2026-03-01T08:15:02.123Z", true, "2026-03-01T08:15:02.123Z"},
                                   {"2026-03-01T08:15:02Z", true, "2026-03-01T08:15:02.000Z"},
                                   {"2026-03-01", true, "2026-03-01T00:00:00.000Z"},
                                   {"2024-02-29", true, "2024-02-29T00:00:00.000Z"},
                                   {"2026-02-29", false, ""},
                                   {"2026-03-01T24:00:00Z", false, ""},
                                   {"2026-03-01 08:15:02Z", false, ""},
                                   {"2026-03-01T08:15:02.123", false, ""},
                                   {"yesterday", false, ""},
                                   {"", false, ""}}) {
    Instant when{};
    EXPECT_EQ(ParseUtc(c.text, when), c.reads) << c.text;
    if (c.reads) {
      EXPECT_EQ(UtcText(when), c.written);
    }
  }
}

TEST(Columns, EveryColumnGoesToTextAndBack) {
  const Attempt full = FullAttempt();
  Attempt read;
  ASSERT_TRUE(FromValues(ToValues(full), read));
  EXPECT_EQ(read, full);
  // Each column on its own: setting it alone makes it differ from a default attempt.
  for (const Column& column : Columns()) {
    Attempt one;
    ASSERT_TRUE(SetValue(one, column, ValueText(full, column))) << column.sqlName;
    EXPECT_NE(one, Attempt{}) << column.sqlName << " is not carried";
  }
}

TEST(Columns, RefuseTextsNotOfTheirKind) {
  Attempt a = FullAttempt();
  const Attempt before = a;
  for (const Column& column : Columns()) {
    if (column.kind == ColumnKind::Text) continue;
    EXPECT_FALSE(SetValue(a, column, "12x")) << column.sqlName;
    EXPECT_FALSE(SetValue(a, column, "")) << column.sqlName;
  }
  EXPECT_EQ(a, before);
}

TEST(Columns, NonFiniteFiguresKeepASpellingTheServerReads) {
  Attempt a;
  a.wireShare = std::numeric_limits<double>::infinity();
  a.medianAnswerMs = std::numeric_limits<double>::quiet_NaN();
  Attempt read;
  ASSERT_TRUE(FromValues(ToValues(a), read));
  EXPECT_TRUE(std::isinf(read.wireShare));
  EXPECT_TRUE(std::isnan(read.medianAnswerMs));
}

TEST(StoredText, KeepsUtf8AndTakesOtherBytesAsLatin1) {
  EXPECT_EQ(StoredText("Program Ok"), "Program Ok");
  EXPECT_EQ(StoredText("caf\xc3\xa9"), "caf\xc3\xa9");
  EXPECT_EQ(StoredText("caf\xe9"), "caf\xc3\xa9");
  EXPECT_EQ(StoredText(std::string("a\0b", 3)),
            "a\xef\xbf\xbd"
            "b");
  EXPECT_EQ(StoredText("\xed\xa0\x80"), "\xc3\xad\xc2\xa0\xc2\x80");  // a surrogate is no UTF-8
}

}  // namespace
}  // namespace records
