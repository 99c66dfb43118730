#include "saved/table_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <thread>  // also steady_clock and durations
#include <vector>

#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <random>

#include "saved/number_table.h"
#include "support/test_support.h"

namespace tv {
namespace {

using test::ReadFileBytes;
using test::ReadFixture;
using test::TempDir;

// Expected values below are written out; these only assemble them.
std::string Le32(std::int32_t v) {
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i) b[i] = static_cast<char>((static_cast<std::uint32_t>(v) >> (8 * i)) & 0xFF);
  return b;
}

std::int32_t GetLe32(const std::string& b, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + i]);
  return static_cast<std::int32_t>(v);
}

// "<tag><number>", the texts the tests number records with.
std::string Numbered(const std::string& tag, int number) { return tag + std::to_string(number); }

std::string Patched(std::string b, std::size_t at, const std::string& bytes) {
  return b.replace(at, bytes.size(), bytes);
}

// A record of the saved-number table (136 bytes) with an id and a number.
std::string Record(std::int32_t id, const std::string& number = "") {
  std::string r = Le32(id) + number;
  r.resize(136, '\0');
  return r;
}

void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A clock that only moves when the store pauses; onSleep plays what another
// program does meanwhile.
struct FakeClock : RetryClock {
  std::uint64_t now = 1003;
  std::vector<int> pauses;
  std::function<void()> onSleep;
  std::uint64_t TickCount() override { return now; }
  void SleepMs(int ms) override {
    pauses.push_back(ms);
    now += static_cast<std::uint64_t>(ms);
    if (onSleep) onSleep();
  }
};

struct TableTest : ::testing::Test {
  TempDir dir;
  std::filesystem::path path = dir.path() / "Danhao.edb";
  FakeClock clock;
  TableStore table{clock};

  void Start(const std::string& bytes) {
    WriteBytes(path, bytes);
    ASSERT_TRUE(table.Open(path));
  }
  std::string Bytes() { return ReadFileBytes(path); }
};

TEST(EmptyNumberTable, IsTheFixtureByteForByte) {
  EXPECT_EQ(EmptyNumberTable(), ReadFixture("saved/empty.edb"));
}

// --- Opening: the checks, the repair, and files left alone ---

struct DamagedCase {
  const char* name;
  std::string bytes;
  bool opens;
  std::string repaired;  // when it opens: the file afterwards
};

std::vector<DamagedCase> DamagedCases() {
  const std::string empty = ReadFixture("saved/empty.edb");
  const std::string three = ReadFixture("saved/three.edb");  // 3 records, 740 bytes
  const std::string half(68, 'h');
  const std::string d1 = "\xb5\xa5\xba\xc5";  // the first descriptor's name, 单号
  return {
      {"empty file", "", false, ""},
      {"short header", empty.substr(0, 111), false, ""},
      {"no field count", empty.substr(0, 112), false, ""},
      {"wrong magic", Patched(empty, 0, "WEDC"), false, ""},
      {"lower-case magic", Patched(empty, 0, "wedb"), false, ""},
      {"newer version", Patched(empty, 4, Le32(0x00010001)), false, ""},
      {"older version", Patched(empty, 4, Le32(1)), true, Patched(empty, 4, Le32(1))},
      {"negative count", Patched(empty, 16, Le32(-1)), false, ""},
      {"next id 0", Patched(empty, 20, Le32(0)), false, ""},
      {"record size 0", Patched(empty, 24, Le32(0)), false, ""},
      {"negative record size", Patched(empty, 24, Le32(-136)), false, ""},
      {"field count 0", Patched(empty, 112, Le32(0)), false, ""},
      {"negative field count", Patched(empty, 112, Le32(-3)), false, ""},
      {"more fields than descriptors", Patched(empty, 112, Le32(4)), false, ""},
      {"huge field count", Patched(empty, 112, Le32(0x7FFFFFFF)), false, ""},
      {"name without NUL in 17 bytes", Patched(empty, 116, std::string(17, 'A')), false, ""},
      {"name of 16 bytes", Patched(empty, 116, std::string(16, 'A')),
       true, Patched(empty, 116, std::string(16, 'A'))},
      {"type 0", Patched(empty, 136, Le32(0)), false, ""},
      {"type 13", Patched(empty, 136, Le32(13)), false, ""},
      {"type 1 of width 0", Patched(empty, 136, Le32(1) + Le32(4) + Le32(0)),
       true, Patched(empty, 136, Le32(1) + Le32(4) + Le32(0))},
      {"text of width 0", Patched(empty, 144, Le32(0)), false, ""},
      {"negative offset", Patched(empty, 140, Le32(-1)), false, ""},
      {"record size 2^31-1", Patched(empty, 24, Le32(0x7FFFFFFF)), false, ""},
      {"record size 64 KiB + 1", Patched(empty, 24, Le32(65537)), false, ""},
      {"record size 64 KiB", Patched(empty, 24, Le32(65536)), true, Patched(empty, 24, Le32(65536))},
      {"a field reaching past the record", Patched(empty, 260 + 28, Le32(101)), false, ""},
      {"a field starting at the record's end", Patched(empty, 260 + 24, Le32(136) + Le32(1)), false, ""},
      {"a field ending at the record's end", Patched(empty, 260 + 24, Le32(135) + Le32(1)),
       true, Patched(empty, 260 + 24, Le32(135) + Le32(1))},
      {"a field of another type past the record", Patched(empty, 188 + 20, Le32(3) + Le32(200)), false, ""},
      {"count 5 over 3 and a half records", Patched(three, 16, Le32(5)) + half,
       true, three},
      {"trailing half record", three + half, true, three},
      {"stray bytes after an empty table", empty + "xyz", true, empty},
      {"count 1 over 3 records", Patched(three, 16, Le32(1)),
       true, Patched(three, 16, Le32(1)).substr(0, 332 + 136)},
      {"count 0 over 3 records", Patched(three, 16, Le32(0)),
       true, Patched(three, 16, Le32(0)).substr(0, 332)},
      {"whole and sound", three, true, three},
  };
}

TEST_F(TableTest, DamagedFilesAreRepairedOrRefusedAndRefusedOnesStayUntouched) {
  for (const DamagedCase& c : DamagedCases()) {
    SCOPED_TRACE(c.name);
    WriteBytes(path, c.bytes);
    EXPECT_EQ(table.Open(path), c.opens);
    EXPECT_EQ(table.IsOpen(), c.opens);
    table.Close();
    EXPECT_EQ(Bytes(), c.opens ? c.repaired : c.bytes);
  }
}

TEST_F(TableTest, AFailedOpenLeavesTheOpenTableOpen) {
  Start(ReadFixture("saved/three.edb"));
  ASSERT_TRUE(table.GoTo(2));
  const auto other = dir.path() / "other.edb";
  WriteBytes(other, Patched(ReadFixture("saved/empty.edb"), 0, "XXXX"));
  EXPECT_FALSE(table.Open(other));
  EXPECT_FALSE(table.Open(dir.path() / "missing.edb"));
  // The same table again, also spelt in other letter case or another way.
  EXPECT_FALSE(table.Open(path));
  EXPECT_FALSE(table.Open(dir.path() / "DANHAO.EDB"));
  EXPECT_FALSE(table.Open(dir.path() / "." / "Danhao.edb"));
  EXPECT_EQ(table.ReadField(1), "ZT200");
  EXPECT_EQ(table.RecordCount(), 3);

  // Another sound table takes its place.
  WriteBytes(other, ReadFixture("saved/empty.edb"));
  EXPECT_TRUE(table.Open(other));
  EXPECT_EQ(table.RecordCount(), 0);
}

TEST_F(TableTest, WithNoTableOpenEverythingFailsAndNothingIsWritten) {
  WriteBytes(path, ReadFixture("saved/three.edb"));
  EXPECT_FALSE(table.GoFirst());
  EXPECT_FALSE(table.GoTo(1));
  EXPECT_FALSE(table.Skip());
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_EQ(table.FieldCount(), 0);
  EXPECT_EQ(table.FieldName(1), "");
  EXPECT_EQ(table.ReadField(1), "");
  EXPECT_EQ(table.ReadField("\xb5\xa5\xba\xc5"), "");  // 单号
  EXPECT_FALSE(table.WriteField("\xb5\xa5\xba\xc5", "X"));
  EXPECT_FALSE(table.WriteFields({{"\xb5\xa5\xba\xc5", "X"}}));
  EXPECT_FALSE(table.Modify({"X"}));
  EXPECT_FALSE(table.AddBlank());
  EXPECT_FALSE(table.MarkDeleted());
  EXPECT_FALSE(table.Purge());
  EXPECT_FALSE(table.Clear());
  EXPECT_EQ(Bytes(), ReadFixture("saved/three.edb"));
}

// --- Reading and positions ---

TEST_F(TableTest, FieldsAndPositions) {
  Start(ReadFixture("saved/three.edb"));
  EXPECT_EQ(table.FieldCount(), 3);
  EXPECT_EQ(table.RecordCount(), 3);
  EXPECT_EQ(table.FieldName(1), "\xb5\xa5\xba\xc5");  // 单号
  EXPECT_EQ(table.FieldName(2), "\xb9\xab\xcb\xbe");  // 公司
  EXPECT_EQ(table.FieldName(3), "\xb1\xb8\xd7\xa2");  // 备注
  EXPECT_EQ(table.FieldName(4), "");
  EXPECT_EQ(table.FieldName(0), "");

  // Record 1, read by number and by name; the bytes after a NUL are not read.
  EXPECT_EQ(table.ReadField(1), "SF100");
  EXPECT_EQ(table.ReadField("\xb9\xab\xcb\xbe"), "\xcb\xb3\xb7\xe1");  // 顺丰
  EXPECT_EQ(table.ReadField(3), "\xb1\xb8\xd7\xa2");
  EXPECT_EQ(table.ReadField(0), "");
  EXPECT_EQ(table.ReadField(4), "");
  EXPECT_EQ(table.ReadField("nope"), "");

  EXPECT_TRUE(table.GoTo(0));
  EXPECT_EQ(table.ReadField(1), "SF100");
  EXPECT_TRUE(table.GoTo(3 + 5));
  EXPECT_EQ(table.ReadField(1), "LB300");
  EXPECT_TRUE(table.GoTo(2));
  EXPECT_EQ(table.ReadField(2), "\xd6\xd0\xcd\xa8");  // 中通
  EXPECT_EQ(table.ReadField(3), "\xb5\xda\xd2\xbb\xd0\xd0\r\n\xb5\xda\xb6\xfe\xd0\xd0");

  // Walking off the end: the position past the last record reads nothing
  // and writes nothing.
  EXPECT_TRUE(table.Skip());
  EXPECT_TRUE(table.Skip());
  EXPECT_EQ(table.ReadField(1), "");
  EXPECT_FALSE(table.Skip());
  EXPECT_FALSE(table.WriteField("\xb5\xa5\xba\xc5", "X"));
  EXPECT_FALSE(table.WriteFields({{"\xb5\xa5\xba\xc5", "X"}}));
  EXPECT_FALSE(table.Modify({"X"}));
  EXPECT_FALSE(table.MarkDeleted());
  EXPECT_TRUE(table.GoFirst());
  EXPECT_EQ(table.ReadField(1), "SF100");
  table.Close();
  EXPECT_EQ(Bytes(), ReadFixture("saved/three.edb"));
}

TEST_F(TableTest, AnEmptyTableHasOnlyThePositionPastTheEnd) {
  Start(ReadFixture("saved/empty.edb"));
  EXPECT_TRUE(table.GoTo(7));
  EXPECT_FALSE(table.Skip());
  EXPECT_EQ(table.ReadField(1), "");
  EXPECT_FALSE(table.WriteField("\xb5\xa5\xba\xc5", "X"));
  EXPECT_FALSE(table.MarkDeleted());
  EXPECT_TRUE(table.Purge());
  table.Close();
  EXPECT_EQ(Bytes(), ReadFixture("saved/empty.edb"));
}

TEST_F(TableTest, NamesMatchWithoutRegardToAsciiCase) {
  // The third field renamed "Note".
  Start(Patched(ReadFixture("saved/three.edb"), 260, std::string("Note\0\0\0\0", 8)));
  EXPECT_EQ(table.ReadField("NOTE"), "\xb1\xb8\xd7\xa2");
  EXPECT_TRUE(table.WriteField("note", "n"));
  EXPECT_EQ(table.ReadField(3), "n");
}

TEST_F(TableTest, FieldsThatAreNotTextAreNeitherReadNorWritten) {
  std::string three = ReadFixture("saved/three.edb");
  three = Patched(three, 188 + 20, Le32(3));  // 公司 is not a text field
  Start(three);
  EXPECT_EQ(table.ReadField(2), "");
  EXPECT_FALSE(table.WriteField("\xb9\xab\xcb\xbe", "X"));
  EXPECT_FALSE(table.Modify({"X", "Y"}));
  EXPECT_EQ(table.ReadField(1), "SF100");
  EXPECT_EQ(table.ReadRecords(1, 1),
            (std::vector<std::vector<std::string>>{{"SF100", "", "\xb1\xb8\xd7\xa2"}}));
  table.Close();
  EXPECT_EQ(Bytes(), three);
}

TEST_F(TableTest, OnlyARecordWholeInTheFileIsRead) {
  // Another program cuts the file inside record 3, after its number field.
  Start(ReadFixture("saved/three.edb"));
  ASSERT_TRUE(table.GoTo(3));
  {
    SharedFile other;
    ASSERT_TRUE(other.Open(path));
    ASSERT_TRUE(other.Truncate(604 + 30));
  }
  EXPECT_EQ(table.ReadField(1), "");
  EXPECT_EQ(table.ReadField("\xb5\xa5\xba\xc5"), "");  // 单号
  ASSERT_TRUE(table.GoTo(2));
  EXPECT_EQ(table.ReadField(1), "ZT200");
  // Read together, the cut record gives empty texts.
  EXPECT_EQ(table.ReadRecords(2, 5),
            (std::vector<std::vector<std::string>>{
                {"ZT200", "\xd6\xd0\xcd\xa8", "\xb5\xda\xd2\xbb\xd0\xd0\r\n\xb5\xda\xb6\xfe\xd0\xd0"},
                {"", "", ""}}));
}

TEST_F(TableTest, ReadRecordsReadsWhatReadFieldReads) {
  Start(ReadFixture("saved/three.edb"));
  ASSERT_TRUE(table.GoTo(2));
  const std::vector<std::vector<std::string>> all = {
      {"SF100", "\xcb\xb3\xb7\xe1", "\xb1\xb8\xd7\xa2"},
      {"ZT200", "\xd6\xd0\xcd\xa8", "\xb5\xda\xd2\xbb\xd0\xd0\r\n\xb5\xda\xb6\xfe\xd0\xd0"},
      {"LB300", "\xc1\xaa\xb0\xee\xb9\xfa\xc4\xda", "\xb9\xfa\xc4\xda\xbc\xfe"}};
  EXPECT_EQ(table.ReadRecords(1, 100), all);
  EXPECT_EQ(table.ReadRecords(3, 1), std::vector<std::vector<std::string>>{all[2]});
  EXPECT_TRUE(table.ReadRecords(4, 1).empty());
  EXPECT_TRUE(table.ReadRecords(0, 1).empty());
  EXPECT_EQ(table.ReadField(1), "ZT200");  // the position stays

  // Another holder has record 2: the records read with it come back empty,
  // as ReadField gives nothing for a record it cannot lock.
  SharedFile other;
  ASSERT_TRUE(other.Open(path));
  ASSERT_TRUE(other.TryLock(468, 1));
  EXPECT_EQ(table.ReadRecords(2, 2), (std::vector<std::vector<std::string>>(2, {"", "", ""})));
  EXPECT_EQ(table.ReadRecords(3, 1), std::vector<std::vector<std::string>>{all[2]});
  table.Close();
  EXPECT_TRUE(table.ReadRecords(1, 1).empty());
}

// --- Writing ---

TEST_F(TableTest, TextsLongerThanTheFieldKeepWholeCharacters) {
  struct Case {
    std::string text, stored;
  };
  const std::string n19 = "1234567890123456789";
  const Case cases[] = {
      {n19, n19},                                   // with its NUL
      {n19 + "0", n19 + "0"},                       // exactly 20: no NUL
      {n19 + "01", n19 + "0"},                      // cut to 20
      {n19 + "\xb9\xfa", n19},                      // 国 would be cut in half
      {"123456789012345678\xb9\xfa", "123456789012345678\xb9\xfa"},
      {"", ""},
  };
  Start(ReadFixture("saved/three.edb"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(table.WriteField("\xb5\xa5\xba\xc5", c.text));
    EXPECT_EQ(table.ReadField(1), c.stored);
    const std::string field = Bytes().substr(332 + 4, 20);
    EXPECT_EQ(field, c.stored + std::string(20 - c.stored.size(), '\0'));
  }
}

TEST_F(TableTest, ModifyEndsEveryShorterTextWithItsNul) {
  const std::string n20 = "12345678901234567890";
  struct Case {
    std::string text, field;  // the 20 bytes of 单号 afterwards, over n20
  };
  const Case cases[] = {
      {"1234567890123456789", std::string("1234567890123456789\0", 20)},  // one byte short
      {"ABC", std::string("ABC\0", 4) + "5678901234567890"},
      {"ABCDEFGHIJKLMNOPQRST", "ABCDEFGHIJKLMNOPQRST"},
      {"123456789012345678\xb9\xfa", "123456789012345678\xb9\xfa"},
      {"1234567890123456789\xb9\xfa", std::string("1234567890123456789\0", 20)},  // 国 left out
  };
  Start(ReadFixture("saved/three.edb"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    ASSERT_TRUE(table.WriteField("\xb5\xa5\xba\xc5", n20));
    ASSERT_TRUE(table.Modify({c.text}));
    EXPECT_EQ(Bytes().substr(332 + 4, 20), c.field);
    EXPECT_EQ(table.ReadField(1), std::string(c.field.c_str()));  // up to the NUL
  }
}

TEST_F(TableTest, AScriptedSeriesGivesTheExpectedFiles) {
  const std::string number = "\xb5\xa5\xba\xc5", company = "\xb9\xab\xcb\xbe",
                    remark = "\xb1\xb8\xd7\xa2";
  Start(ReadFixture("saved/empty.edb"));
  struct Add {
    std::string number, company, remark;
  };
  const Add adds[] = {
      {"SF1234567890", "\xcb\xb3\xb7\xe1", remark},                                // 顺丰, 备注
      {"EA123456789CN", "EMS", "\xb5\xda\xd2\xbb\xd0\xd0\r\n\xb5\xda\xb6\xfe\xd0\xd0"},
      {"12345678901234567890", "\xc1\xaa\xb0\xee\xb9\xfa\xbc\xca",                 // 联邦国际
       std::string(99, 'x') + "\xb9\xfa"},
      {"123456789012345678901", "\xd6\xd0\xd3\xca\xce\xef\xc1\xf7", ""},            // 中邮物流
  };
  for (const Add& a : adds) {
    ASSERT_TRUE(table.AddBlank());
    ASSERT_TRUE(table.WriteField(number, a.number));
    ASSERT_TRUE(table.WriteField(company, a.company));
    ASSERT_TRUE(table.WriteField(remark, a.remark));
  }
  EXPECT_EQ(table.RecordCount(), 4);
  EXPECT_EQ(table.ReadField(1), "12345678901234567890");  // the 21st byte is gone

  ASSERT_TRUE(table.GoTo(1));
  ASSERT_TRUE(table.Modify({"SF9", "\xd6\xd0\xcd\xa8"}));  // 中通
  ASSERT_TRUE(table.GoTo(2));
  ASSERT_TRUE(table.WriteField(remark, "\xb6\xcc"));  // 短
  ASSERT_TRUE(table.MarkDeleted());
  ASSERT_TRUE(table.GoTo(4));
  ASSERT_TRUE(table.MarkDeleted());
  ASSERT_TRUE(table.MarkDeleted());  // stays marked
  ASSERT_TRUE(table.Purge());
  EXPECT_EQ(table.ReadField(1), "SF9");  // positioned on record 1
  EXPECT_EQ(Bytes(), ReadFixture("saved/scripted.edb"));

  ASSERT_TRUE(table.Clear());
  EXPECT_EQ(Bytes(), ReadFixture("saved/cleared.edb"));

  // Ids are never given twice: the next record after the clear gets 38.
  ASSERT_TRUE(table.AddBlank());
  EXPECT_EQ(Bytes(), Patched(ReadFixture("saved/cleared.edb"), 16, Le32(1) + Le32(39)) + Record(38));
}

TEST_F(TableTest, AddBlankStartsFromTheStoredNextId) {
  Start(ReadFixture("saved/empty.edb"));
  ASSERT_TRUE(table.AddBlank());
  EXPECT_EQ(Bytes(), Patched(ReadFixture("saved/empty.edb"), 16, Le32(1) + Le32(35)) + Record(34));
  table.Close();

  // A table whose next id is 40, cleared: the next record gets 40.
  Start(Patched(ReadFixture("saved/three.edb"), 20, Le32(40)));
  ASSERT_TRUE(table.Clear());
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_EQ(Bytes(), Patched(ReadFixture("saved/empty.edb"), 20, Le32(40)));
  ASSERT_TRUE(table.AddBlank());
  EXPECT_EQ(GetLe32(Bytes(), 332), 40);
  EXPECT_EQ(GetLe32(Bytes(), 20), 41);
}

TEST_F(TableTest, ModifyAndWriteFieldsRewriteTheCurrentRecordOnly) {
  Start(ReadFixture("saved/three.edb"));
  ASSERT_TRUE(table.GoTo(2));
  // More texts than fields: the extra one is ignored.
  ASSERT_TRUE(table.Modify({"A", "B", "C", "D"}));
  ASSERT_TRUE(table.GoTo(3));
  ASSERT_TRUE(table.WriteFields({{"\xb1\xb8\xd7\xa2", "R"}, {"\xb5\xa5\xba\xc5", "N"}}));
  EXPECT_FALSE(table.WriteFields({{"\xb5\xa5\xba\xc5", "M"}, {"nope", "Z"}}));
  table.Close();

  const std::string three = ReadFixture("saved/three.edb");
  const std::string after = Bytes();
  EXPECT_EQ(after.substr(0, 468), three.substr(0, 468));
  // Record 2: each text with its NUL, the old bytes behind it kept.
  EXPECT_EQ(after.substr(468 + 4, 8), std::string("A\0" "200\0\0\0", 8));
  EXPECT_EQ(after.substr(468 + 24, 4), std::string("B\0\xcd\xa8", 4));
  EXPECT_EQ(after.substr(468 + 36, 14), std::string("C\0\xd2\xbb\xd0\xd0\r\n\xb5\xda\xb6\xfe\xd0\xd0", 14));
  // Record 3: the named fields cleared behind their texts, 公司 untouched.
  EXPECT_EQ(after.substr(604, 4), Le32(36));
  EXPECT_EQ(after.substr(604 + 4, 20), std::string("N") + std::string(19, '\0'));
  EXPECT_EQ(after.substr(604 + 24, 12), three.substr(604 + 24, 12));
  EXPECT_EQ(after.substr(604 + 36, 100), std::string("R") + std::string(99, '\0'));
}

// --- Purge over several chunks ---

TEST_F(TableTest, PurgeKeepsTheLiveRecordsInOrderAcrossChunks) {
  struct Pattern {
    const char* name;
    std::function<bool(int)> deleted;  // by record number, from 1
  };
  const Pattern patterns[] = {
      {"every other", [](int k) { return k % 2 == 0; }},
      {"first drop in the second chunk", [](int k) { return k == 1300 || k > 2400; }},
      {"all but the last", [](int k) { return k < 2500; }},
      {"all", [](int) { return true; }},
      {"first of each chunk", [](int k) { return k % 1204 == 1; }},
  };
  const int n = 2500;
  for (const Pattern& pattern : patterns) {
    SCOPED_TRACE(pattern.name);
    std::string bytes = Patched(ReadFixture("saved/empty.edb"), 16, Le32(n) + Le32(34 + n));
    std::vector<std::int32_t> liveIds;
    for (int k = 1; k <= n; ++k) {
      const std::int32_t id = 33 + k;
      bytes += Record(pattern.deleted(k) ? -id : id, Numbered("N", k));
      if (!pattern.deleted(k)) liveIds.push_back(id);
    }
    Start(bytes);
    ASSERT_TRUE(table.Purge());
    EXPECT_EQ(table.RecordCount(), static_cast<int>(liveIds.size()));
    table.Close();

    const std::string after = Bytes();
    ASSERT_EQ(after.size(), 332 + 136 * liveIds.size());
    EXPECT_EQ(GetLe32(after, 20), 34 + n);
    for (std::size_t i = 0; i < liveIds.size(); ++i) {
      ASSERT_EQ(after.substr(332 + 136 * i, 136), Record(liveIds[i], Numbered("N", liveIds[i] - 33)))
          << "record " << i + 1;
    }
  }
}

// --- Locks held by another holder ---

TEST_F(TableTest, HeldLocksMakeOperationsFailAndCountReadsWaitAWhile) {
  Start(ReadFixture("saved/three.edb"));
  SharedFile other;
  ASSERT_TRUE(other.Open(path));

  // recordCount held: AddBlank fails at once; the count readers try again
  // for 2000 ms, pausing 20 ms plus the tick count modulo 20.
  ASSERT_TRUE(other.TryLock(16, 1));
  EXPECT_FALSE(table.AddBlank());
  EXPECT_TRUE(clock.pauses.empty());
  const std::uint64_t start = clock.now;
  EXPECT_EQ(table.RecordCount(), 0);
  EXPECT_GE(clock.now - start, 2000u);
  EXPECT_LT(clock.now - start, 2000u + 40u);
  std::uint64_t tick = start;
  for (int pause : clock.pauses) {
    EXPECT_EQ(pause, 20 + static_cast<int>(tick % 20));
    tick += static_cast<std::uint64_t>(pause);
  }
  EXPECT_FALSE(table.GoTo(2));
  EXPECT_FALSE(table.Skip());

  // Released during the first pause: the count is read after all.
  clock.pauses.clear();
  clock.onSleep = [&] { other.Unlock(16, 1); };
  EXPECT_EQ(table.RecordCount(), 3);
  EXPECT_EQ(clock.pauses.size(), 1u);
  clock.onSleep = nullptr;

  // A record's first byte held: that record cannot be read or changed.
  ASSERT_TRUE(table.GoTo(2));
  ASSERT_TRUE(other.TryLock(468, 1));
  EXPECT_EQ(table.ReadField(1), "");
  EXPECT_FALSE(table.WriteField("\xb5\xa5\xba\xc5", "X"));
  EXPECT_FALSE(table.MarkDeleted());
  ASSERT_TRUE(table.GoTo(1));
  EXPECT_EQ(table.ReadField(1), "SF100");

  // Any lock held: Purge and Clear fail at once, and so does an Open.
  clock.pauses.clear();
  EXPECT_FALSE(table.Purge());
  EXPECT_FALSE(table.Clear());
  EXPECT_TRUE(clock.pauses.empty());
  TableStore second{clock};
  EXPECT_FALSE(second.Open(path));
  other.Unlock(468, 1);
  EXPECT_TRUE(table.Clear());
  table.Close();
  EXPECT_EQ(Bytes(), Patched(ReadFixture("saved/empty.edb"), 20, Le32(37)));
}

// --- Changes are all or nothing ---

const std::string kNumberName = "\xb5\xa5\xba\xc5";   // 单号
const std::string kCompanyName = "\xb9\xab\xcb\xbe";  // 公司
const std::string kRemarkName = "\xb1\xb8\xd7\xa2";   // 备注
constexpr int kManyRecords = 3000;

// A table of kManyRecords records: ids 34 on, numbers N1, N2, ..., the
// courier EMS and remarks "remark <k>".
std::string ManyRecords() {
  std::string bytes =
      Patched(ReadFixture("saved/empty.edb"), 16, Le32(kManyRecords) + Le32(34 + kManyRecords));
  for (int k = 1; k <= kManyRecords; ++k) {
    bytes += Patched(Patched(Record(33 + k, Numbered("N", k)), 24, "EMS"), 36, Numbered("remark ", k));
  }
  return bytes;
}

// Each change the program makes, on the table of ManyRecords.
struct ChangeCase {
  const char* name;
  bool (*run)(TableStore&);
};
const ChangeCase kChanges[] = {
    {"add",
     [](TableStore& t) {
       TableStore::Change change(t);
       if (!change.Begun() || !t.AddBlank()) return false;
       t.WriteField(kNumberName, "ADDED");
       t.WriteField(kCompanyName, "DHL");
       return t.WriteField(kRemarkName, "new") && change.Commit();
     }},
    {"edit", [](TableStore& t) { return t.GoTo(1500) && t.Modify({"EDITED", "TNT", "changed"}); }},
    {"delete and purge",
     [](TableStore& t) {
       TableStore::Change change(t);
       return change.Begun() && t.GoTo(1200) && t.MarkDeleted() && t.Purge() && change.Commit();
     }},
    {"sort write-back",
     [](TableStore& t) {
       auto rows = t.ReadRecords(1, kManyRecords);
       std::reverse(rows.begin(), rows.end());
       return t.WriteRows({kNumberName, kCompanyName, kRemarkName}, rows);
     }},
    {"clear", [](TableStore& t) { return t.Clear(); }},
};

// Opens the table as the next program would, which plays back what a change
// left unfinished, and gives the file then.
std::string Reopened(const std::filesystem::path& path) {
  TableStore next;
  EXPECT_TRUE(next.Open(path));
  next.Close();
  EXPECT_FALSE(std::filesystem::exists(path.string() + "-journal"));
  return ReadFileBytes(path);
}

TEST_F(TableTest, AChangeWhoseWriteFailsLeavesTheTableAsItWas) {
  const std::string before = ManyRecords();
  for (const ChangeCase& c : kChanges) {
    SCOPED_TRACE(c.name);
    WriteBytes(path, before);
    ASSERT_TRUE(table.Open(path));
    ASSERT_TRUE(c.run(table));
    table.Close();
    const std::string after = Bytes();
    ASSERT_FALSE(after == before);

    // The first write failing, then the second, and so on; once none fails
    // the change is made. A write that fails alone (a full disk fails only
    // what makes a file longer) undoes the change at once; a device that
    // fails from then on leaves it for the next program to undo.
    for (const bool onlyOne : {true, false}) {
      SCOPED_TRACE(onlyOne ? "one write fails" : "every write from then on fails");
      for (int k = 0;; ++k) {
        SCOPED_TRACE("writes before the failure: " + std::to_string(k));
        ASSERT_LT(k, 1000);
        WriteBytes(path, before);
        ASSERT_TRUE(table.Open(path));
        FailFileWritesAfter(k, onlyOne);
        const bool made = c.run(table);
        FailFileWritesAfter(-1);
        if (onlyOne && !made) {
          EXPECT_TRUE(Bytes() == before);
        }
        table.Close();
        const std::string then = Reopened(path);
        if (made) {
          EXPECT_TRUE(then == after);
          break;
        }
        EXPECT_TRUE(then == before);
      }
    }
  }
}

TEST_F(TableTest, AChangeFailsWhileAnotherIsUnderWay) {
  Start(ReadFixture("saved/three.edb"));
  TableStore other{clock};
  const auto otherPath = dir.path() / "." / "Danhao.edb";  // the same table
  ASSERT_TRUE(other.Open(otherPath));
  ASSERT_TRUE(other.BeginChange());
  ASSERT_TRUE(other.GoTo(2));
  ASSERT_TRUE(other.WriteField(kNumberName, "X"));
  EXPECT_FALSE(table.BeginChange());  // after waiting 2 s
  EXPECT_FALSE(table.WriteField(kNumberName, "Y"));
  other.RollbackChange();
  EXPECT_EQ(Bytes(), ReadFixture("saved/three.edb"));
  EXPECT_TRUE(table.WriteField(kNumberName, "Y"));
  table.Close();

  // A program that opens the table meanwhile leaves the running change
  // alone: it is not taken for one left unfinished.
  ASSERT_TRUE(other.BeginChange());
  ASSERT_TRUE(other.GoTo(3));
  ASSERT_TRUE(other.WriteField(kNumberName, "Z"));
  ASSERT_TRUE(table.Open(path));
  table.Close();
  EXPECT_TRUE(other.CommitChange());
  ASSERT_TRUE(table.Open(path));
  ASSERT_TRUE(table.GoTo(3));
  EXPECT_EQ(table.ReadField(1), "Z");
}

#ifndef _WIN32
// Runs a change in a child process and, unless killAfterUs is negative,
// kills it that many microseconds after it has opened the table. Gives how
// long the change ran, in microseconds.
std::int64_t RunChild(const std::filesystem::path& path, const ChangeCase& c, std::int64_t killAfterUs) {
  int ready[2];
  if (::pipe(ready) != 0) return -1;
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(ready[0]);
    TableStore t;
    if (!t.Open(path)) ::_exit(2);
    if (::write(ready[1], "r", 1) != 1) ::_exit(3);
    const bool made = c.run(t);
    t.Close();
    ::_exit(made ? 0 : 4);
  }
  ::close(ready[1]);
  char byte;
  const bool started = ::read(ready[0], &byte, 1) == 1;
  ::close(ready[0]);
  const auto start = std::chrono::steady_clock::now();
  if (started && killAfterUs >= 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(killAfterUs));
    ::kill(pid, SIGKILL);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (killAfterUs < 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) return -1;
  const auto ran = std::chrono::steady_clock::now() - start;
  return std::chrono::duration_cast<std::chrono::microseconds>(ran).count();
}

TEST_F(TableTest, AChangeKilledAnywhereLeavesTheRecordsBeforeOrAfterIt) {
  const std::string before = ManyRecords();
  const unsigned seed = std::random_device()();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  for (const ChangeCase& c : kChanges) {
    SCOPED_TRACE(c.name);
    WriteBytes(path, before);
    const std::int64_t runs = RunChild(path, c, -1);
    ASSERT_GE(runs, 0);
    const std::string after = Bytes();
    // Kills spread over the change's run, and a little beyond it.
    std::uniform_int_distribution<std::int64_t> when(0, runs + runs / 4);
    for (int kill = 0; kill < 40; ++kill) {
      WriteBytes(path, before);
      const std::int64_t at = when(random);
      RunChild(path, c, at);
      const std::string then = Reopened(path);
      ASSERT_TRUE(then == before || then == after) << "killed after " << at << " us of " << runs;
    }
  }
}
#endif

// --- Two programs adding to one table at once ---

constexpr int kAddsPerWorker = 2000;
constexpr const char* kWorkerFlag = "--add-worker";

// Waits, a millisecond at a time, until a file exists; false after a minute.
bool AwaitFile(const std::filesystem::path& file) {
  for (int i = 0; i < 60000; ++i) {
    if (std::filesystem::exists(file)) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

// A worker opens the table, says it is ready and waits for the word, so that
// both add at the same time; then it adds kAddsPerWorker records numbered
// "<tag><i>", trying again whenever the other program holds a lock or its
// change.
// Returns the exit code.
int AddWorker(const std::filesystem::path& path, const std::string& tag) {
  TableStore table;
  const std::string number = "\xb5\xa5\xba\xc5";  // 单号
  auto retry = [](auto step) {
    for (int attempt = 0; attempt < 1000000; ++attempt) {
      if (step()) return true;
    }
    return false;
  };
  if (!retry([&] { return table.Open(path); })) return 2;
  WriteBytes(path.parent_path() / ("ready-" + tag), "");
  if (!AwaitFile(path.parent_path() / "go")) return 3;
  for (int i = 0; i < kAddsPerWorker; ++i) {
    // As the add window adds: the record and its number are one change.
    const std::string text = Numbered(tag, i);
    const bool added = retry([&] {
      TableStore::Change change(table);
      return change.Begun() && table.AddBlank() && table.WriteField(number, text) && change.Commit();
    });
    if (!added) return 4;
  }
  table.Close();
  return 0;
}

void GiveTheWord(const std::filesystem::path& path, const std::vector<std::string>& tags) {
  for (const std::string& tag : tags) AwaitFile(path.parent_path() / ("ready-" + tag));
  WriteBytes(path.parent_path() / "go", "");
}

// RunWorkers starts this program as a worker for each tag, gives the word
// once all are ready, and returns their exit codes.
#ifdef _WIN32
std::vector<int> RunWorkers(const std::filesystem::path& path, const std::vector<std::string>& tags) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::vector<PROCESS_INFORMATION> started;
  for (const std::string& tag : tags) {
    std::wstring cmd = L"\"" + std::wstring(self) + L"\" --add-worker \"" + path.wstring() + L"\" " +
                       std::wstring(tag.begin(), tag.end());
    STARTUPINFOW si = {};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessW(self, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
      return {};
    }
    started.push_back(pi);
  }
  GiveTheWord(path, tags);
  std::vector<int> codes;
  for (PROCESS_INFORMATION& pi : started) {
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 1;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    codes.push_back(static_cast<int>(code));
  }
  return codes;
}
#else
std::vector<int> RunWorkers(const std::filesystem::path& path, const std::vector<std::string>& tags) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<pid_t> started;
  for (const std::string& tag : tags) {
    std::string flag = kWorkerFlag, file = path.string(), t = tag;
    char* argv[] = {const_cast<char*>(self.c_str()), flag.data(), file.data(), t.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv, environ) != 0) return {};
    started.push_back(pid);
  }
  GiveTheWord(path, tags);
  std::vector<int> codes;
  for (pid_t pid : started) {
    int status = 0;
    waitpid(pid, &status, 0);
    codes.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  }
  return codes;
}
#endif

TEST_F(TableTest, TwoProgramsAddingAtOnceLoseNothing) {
  WriteBytes(path, ReadFixture("saved/empty.edb"));
  EXPECT_EQ(RunWorkers(path, {"A", "B"}), (std::vector<int>{0, 0}));

  ASSERT_TRUE(table.Open(path));
  ASSERT_EQ(table.RecordCount(), 2 * kAddsPerWorker);
  std::multiset<std::string> numbers;
  for (int k = 1; k <= 2 * kAddsPerWorker; ++k) {
    ASSERT_TRUE(table.GoTo(k));
    numbers.insert(table.ReadField(1));
  }
  table.Close();
  std::multiset<std::string> expected;
  for (int i = 0; i < kAddsPerWorker; ++i) {
    expected.insert(Numbered("A", i));
    expected.insert(Numbered("B", i));
  }
  EXPECT_EQ(numbers, expected);

  // Ids 34 on, each given once, and the next id after them.
  const std::string bytes = Bytes();
  std::set<std::int32_t> ids;
  for (int k = 0; k < 2 * kAddsPerWorker; ++k) ids.insert(GetLe32(bytes, 332 + 136 * k));
  EXPECT_EQ(ids.size(), 2u * kAddsPerWorker);
  EXPECT_EQ(*ids.begin(), 34);
  EXPECT_EQ(*ids.rbegin(), 33 + 2 * kAddsPerWorker);
  EXPECT_EQ(GetLe32(bytes, 20), 34 + 2 * kAddsPerWorker);
}

}  // namespace
}  // namespace tv

// The concurrency test starts this program twice more as workers.
int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == tv::kWorkerFlag) return tv::AddWorker(argv[2], argv[3]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
