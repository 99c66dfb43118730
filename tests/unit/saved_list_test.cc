#include "saved/saved_list.h"

#include <gtest/gtest.h>

#include <fstream>

#include "saved/number_windows.h"
#include "saved/table_store.h"
#include "support/fakes.h"

namespace tv {
namespace {

using test::ReadFileBytes;
using test::ReadFixture;
using test::ShownMessage;
using Rows = std::vector<std::vector<Text>>;

// The rows of tests/fixtures/saved/three.edb.
const std::vector<Text> kRow1 = {"SF100", "顺丰", "备注"};
const std::vector<Text> kRow2 = {"ZT200", "中通", "第一行\r\n第二行"};
const std::vector<Text> kRow3 = {"LB300", "联邦国内", "国内件"};

struct ListTest : ::testing::Test {
  test::TestProgram t;
  std::filesystem::path path = t.platform.savedNumberPath;

  void WriteTable(const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }
  // The three-record table, listed.
  void StartWithThree() {
    WriteTable(ReadFixture("saved/three.edb"));
    RefillList(t.program.saved);
  }
  std::string Table() { return ReadFileBytes(path); }
  // The header arrows of the three columns (-1: none).
  std::vector<int> Arrows() {
    return {t.window.SortArrow(0), t.window.SortArrow(1), t.window.SortArrow(2)};
  }
  const std::vector<ShownMessage>& Messages() { return t.window.messages; }
};

// --- Start-up and refill ---

TEST_F(ListTest, StartUpWritesTheEmptyTableOnlyWhenThereIsNone) {
  const auto nested = t.platform.dir.path() / "data" / "tarvolin" / "Danhao.edb";
  t.platform.savedNumberPath = nested;
  WriteEmptyTableIfMissing(t.program.saved);
  EXPECT_EQ(ReadFileBytes(nested), ReadFixture("saved/empty.edb"));

  for (const std::string& existing : {std::string(), std::string("damaged")}) {
    std::ofstream(nested, std::ios::binary | std::ios::trunc) << existing;
    WriteEmptyTableIfMissing(t.program.saved);
    EXPECT_EQ(ReadFileBytes(nested), existing);
  }
}

TEST_F(ListTest, RefillShowsEveryRecordAndClosesTheTable) {
  StartWithThree();
  EXPECT_EQ(t.window.columns, (std::vector<Text>{"单号", "公司", "备注"}));
  EXPECT_EQ(t.window.columnWidths, (std::vector<int>{90, SavedListView::kAutoWidth, SavedListView::kAutoWidth}));
  EXPECT_EQ(t.window.rows, (Rows{kRow1, kRow2, kRow3}));
  EXPECT_EQ(t.platform.pumps, 3);
  EXPECT_FALSE(t.program.saved.table().IsOpen());

  // A handler that left the table open: the refill reads that table and closes it.
  WriteTable(ReadFixture("saved/empty.edb"));
  const auto other = t.platform.dir.path() / "other.edb";
  std::filesystem::copy_file(path, other);
  ASSERT_TRUE(t.program.saved.table().Open(other));
  RefillList(t.program.saved);
  EXPECT_TRUE(t.window.rows.empty());
  EXPECT_FALSE(t.program.saved.table().IsOpen());
}

TEST_F(ListTest, RefillOfAnEmptyMissingOrDamagedTable) {
  WriteTable(ReadFixture("saved/empty.edb"));
  RefillList(t.program.saved);
  EXPECT_EQ(t.window.columns, (std::vector<Text>{"单号", "公司", "备注"}));
  EXPECT_EQ(t.window.columnWidths, (std::vector<int>{90, SavedListView::kAutoWidth, SavedListView::kAutoWidth}));
  EXPECT_TRUE(t.window.rows.empty());

  for (const std::string& bad : {std::string("WEDB"), std::string()}) {
    if (bad.empty()) {
      std::filesystem::remove(path);
    } else {
      WriteTable(bad);
    }
    RefillList(t.program.saved);
    EXPECT_TRUE(t.window.columns.empty());
    EXPECT_TRUE(t.window.rows.empty());
  }
}

TEST_F(ListTest, AHandlerThatRefillsDuringTheRefillEndsIt) {
  WriteTable(ReadFixture("saved/three.edb"));
  // While row 1 is being shown, the user deletes it with the Delete key.
  int pumps = 0;
  struct PumpingPlatform : test::FakePlatform {
    std::function<void()> onPump;
    void PumpEvents() override {
      if (onPump) onPump();
    }
  };
  test::FakeWindow window;
  test::FakeBrowser browser;
  test::FakeHttp http;
  PumpingPlatform platform;
  platform.savedNumberPath = path;
  Program program(window, window, window, browser, http, platform);
  window.program = &program;
  platform.onPump = [&] {
    if (++pumps != 1) return;
    window.selectedRow = 0;
    OnListKey(program.saved, 46);
  };
  RefillList(program.saved);
  EXPECT_EQ(window.rows, (Rows{kRow2, kRow3}));
}

// --- Sorting ---

TEST_F(ListTest, HeaderClicksSortInTurnAndRewriteTheTable) {
  StartWithThree();
  SortByColumn(t.program.saved, 1);  // first click: ascending (GBK bytes: 联 < 顺 < 中)
  EXPECT_EQ(t.window.rows, (Rows{kRow3, kRow1, kRow2}));
  EXPECT_EQ(Arrows(), (std::vector<int>{-1, 0, -1}));
  EXPECT_EQ(Table(), ReadFixture("saved/three_sorted_by_company.edb"));
  EXPECT_FALSE(t.program.saved.table().IsOpen());

  SortByColumn(t.program.saved, 0);  // any next click: descending
  EXPECT_EQ(t.window.rows, (Rows{kRow2, kRow1, kRow3}));
  EXPECT_EQ(Arrows(), (std::vector<int>{1, -1, -1}));
  EXPECT_EQ(t.program.saved.state.lastSortColumn, 0);
  SortByColumn(t.program.saved, 0);
  EXPECT_EQ(t.window.rows, (Rows{kRow3, kRow1, kRow2}));
  EXPECT_EQ(Arrows(), (std::vector<int>{0, -1, -1}));

  // The file holds the rows in their order; a refill shows the same.
  RefillList(t.program.saved);
  EXPECT_EQ(t.window.rows, (Rows{kRow3, kRow1, kRow2}));
  EXPECT_TRUE(Messages().empty());
}

TEST_F(ListTest, EqualKeysKeepTheirOrder) {
  StartWithThree();
  t.program.saved.state.rows[2][1] = t.program.saved.state.rows[0][1] = "EMS";
  SortByColumn(t.program.saved, 1);
  EXPECT_EQ(t.window.rows[0][0], "SF100");
  EXPECT_EQ(t.window.rows[1][0], "LB300");
  EXPECT_EQ(t.window.rows[2][0], "ZT200");
}

// A list that shows its toolkit's own encoding may lose bytes that have no
// form there (this one loses every double-byte character). The sort works on
// the core's rows, so the records it writes back keep their own bytes.
TEST_F(ListTest, SortingNeverTakesTextBackFromTheList) {
  struct Utf8List : test::FakeWindow {
    static Text Shown(Text t) {
      for (char& c : t) {
        if (static_cast<unsigned char>(c) >= 0x80) c = '?';
      }
      return t;
    }
    void AddRow(const std::vector<Text>& cells) override {
      std::vector<Text> shown;
      for (const Text& c : cells) shown.push_back(Shown(c));
      FakeWindow::AddRow(shown);
    }
    void ReplaceRows(const Rows& rows) override {
      FakeWindow::ReplaceRows({});
      for (const auto& r : rows) AddRow(r);
    }
  } list;
  Program program(list, list, list, t.browser, t.http, t.platform);
  list.program = &program;
  WriteTable(ReadFixture("saved/three.edb"));
  RefillList(program.saved);
  // A lone 0xFF and the pair A1 40, which many converters lose too.
  ASSERT_TRUE(program.saved.table().Open(path));
  ASSERT_TRUE(program.saved.table().GoTo(1));
  ASSERT_TRUE(program.saved.table().WriteField("备注", "\xFF\xA1\x40"));
  program.saved.table().Close();
  RefillList(program.saved);
  ASSERT_NE(list.rows[0][2], "\xFF\xA1\x40");  // the list shows it otherwise

  SortByColumn(program.saved, 0);  // LB300, SF100, ZT200
  SortByColumn(program.saved, 0);  // and back: ZT200, SF100, LB300
  TableStore table;
  ASSERT_TRUE(table.Open(path));
  ASSERT_TRUE(table.GoTo(2));
  EXPECT_EQ(table.ReadField("单号"), "SF100");
  EXPECT_EQ(table.ReadField("备注"), "\xFF\xA1\x40");
}

TEST_F(ListTest, AWriteBackThatFailsIsReportedAndWritesNothing) {
  StartWithThree();
  // The table is open (as the edit window leaves it) and another program
  // holds record 2: rewriting the others would leave one row twice and
  // lose another, so none is rewritten.
  {
    ASSERT_TRUE(t.program.saved.table().Open(path));
    SharedFile other;
    ASSERT_TRUE(other.Open(path));
    ASSERT_TRUE(other.TryLock(468, 1));
    SortByColumn(t.program.saved, 1);
  }
  EXPECT_EQ(Messages(), (std::vector<ShownMessage>{{"排序结果保存失败！", "错误", 48}}));
  EXPECT_EQ(Table(), ReadFixture("saved/three.edb"));

  std::filesystem::remove(path);
  SortByColumn(t.program.saved, 1);
  EXPECT_EQ(Messages().size(), 2u);

  // Fewer records than rows (another program removed one): nothing is written.
  const std::string three = ReadFixture("saved/three.edb");
  const std::string two = three.substr(0, 16) + std::string("\x02\0\0\0", 4) + three.substr(20, 332 + 2 * 136 - 20);
  WriteTable(two);
  SortByColumn(t.program.saved, 1);
  EXPECT_EQ(Messages().size(), 3u);
  EXPECT_EQ(Table(), two);
}

TEST_F(ListTest, SortingAnEmptyListOnlyFlipsTheDirection) {
  WriteTable(ReadFixture("saved/empty.edb"));
  RefillList(t.program.saved);
  SortByColumn(t.program.saved, 2);
  EXPECT_TRUE(t.program.saved.state.sortAscending);
  EXPECT_EQ(t.program.saved.state.lastSortColumn, 0);
  EXPECT_EQ(Arrows(), (std::vector<int>{-1, -1, -1}));
  EXPECT_EQ(Table(), ReadFixture("saved/empty.edb"));
}

// --- Clicks and 加入查询 ---

TEST_F(ListTest, ClickingARowPutsItsNumberIntoTheQuery) {
  struct Case {
    const char* name;
    std::vector<Text> row;
    int selected;
    std::vector<int> ticked;
    int current;
    Text numbers;
  };
  const Case cases[] = {
      {"a courier", {"LB300", "联邦国内", ""}, 0, {22}, 22, "LB300"},
      {"a number starting with E", {"EA1", "顺丰", ""}, 0, {15}, 15, "EA1"},
      {"no courier of that name", {"X1", "联邦", ""}, 0, {2}, 4, "old"},
      {"no courier", {"X1", "", ""}, 0, {2}, 4, "old"},
      {"no row selected", {"X1", "中通", ""}, -1, {2}, 4, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TestProgram p;
    p.program.saved.state.rows = {c.row};
    p.window.selectedRow = c.selected;
    p.window.ticks[2] = true;
    p.window.current = 4;
    p.window.numbers = "old";
    OnListClick(p.program.saved);
    EXPECT_EQ(p.window.Ticked(), c.ticked);
    EXPECT_EQ(p.window.current, c.current);
    EXPECT_EQ(p.window.numbers, c.numbers);
  }
}

TEST_F(ListTest, AddToQueryAppendsALine) {
  struct Case {
    int selected;
    Text before, after;
  };
  const Case cases[] = {
      {1, "B", "B\r\nZT200"},
      {1, "", "ZT200"},
      {-1, "B", "B\r\n"},
  };
  StartWithThree();
  for (const Case& c : cases) {
    t.window.selectedRow = c.selected;
    t.window.numbers = c.before;
    AddToQuery(t.program.saved);
    EXPECT_EQ(t.window.numbers, c.after) << c.before;
  }
  // Written like typing, so the E rule runs.
  t.program.saved.state.rows[0][0] = "E9";
  t.window.selectedRow = 0;
  t.window.numbers = "";
  AddToQuery(t.program.saved);
  EXPECT_EQ(t.window.Ticked(), std::vector<int>{15});
}

// --- Deleting ---

TEST_F(ListTest, DeletingTheSelectedRowRemovesItsRecord) {
  StartWithThree();
  t.window.selectedRow = 0;
  DeleteSelected(t.program.saved);
  EXPECT_EQ(Messages(), (std::vector<ShownMessage>{{"您确认删除单号吗？", "删除提示", 49},
                                                    {"删除成功！", "删除成功", 64}}));
  EXPECT_EQ(t.window.rows, (Rows{kRow2, kRow3}));
  const std::string three = ReadFixture("saved/three.edb");
  EXPECT_EQ(Table(), three.substr(0, 16) + std::string("\x02\0\0\0", 4) + three.substr(20, 312) +
                         three.substr(468));
}

TEST_F(ListTest, TheDeleteKeyAsksTheSameAndCancelKeepsEverything) {
  StartWithThree();
  t.window.selectedRow = 1;
  t.window.answers = {MsgAnswer::Cancel};
  OnListKey(t.program.saved, 46);
  EXPECT_EQ(Messages(), (std::vector<ShownMessage>{{"您确认删除单号吗？", "删除提示", 49}}));
  OnListKey(t.program.saved, 45);  // other keys belong to the list view
  EXPECT_EQ(Messages().size(), 1u);
  EXPECT_EQ(t.window.rows.size(), 3u);
  EXPECT_EQ(Table(), ReadFixture("saved/three.edb"));
}

TEST_F(ListTest, DeleteWithNoRowSelectedDoesNothing) {
  StartWithThree();
  t.window.selectedRow = -1;
  DeleteSelected(t.program.saved);
  OnListKey(t.program.saved, 46);
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(Table(), ReadFixture("saved/three.edb"));
}

TEST_F(ListTest, DeleteFailures) {
  StartWithThree();
  t.window.selectedRow = 2;
  std::filesystem::remove(path);
  DeleteSelected(t.program.saved);
  EXPECT_EQ(Messages().back(), (ShownMessage{"删除失败！", "删除失败", 64}));
  EXPECT_TRUE(t.window.rows.empty());

  // The row lies beyond the records now present: the last record is not
  // taken instead.
  const std::string two = ReadFixture("saved/three.edb").substr(0, 332 + 2 * 136);
  WriteTable(two);
  DeleteSelected(t.program.saved);
  EXPECT_EQ(Messages().back(), (ShownMessage{"删除失败！", "删除失败", 64}));
  EXPECT_EQ(Table(), two);
}

TEST_F(ListTest, DeleteAllClearsTheTableButKeepsTheNextId) {
  StartWithThree();
  t.window.answers = {MsgAnswer::Cancel};
  DeleteAll(t.program.saved);
  EXPECT_EQ(Table(), ReadFixture("saved/three.edb"));

  DeleteAll(t.program.saved);
  EXPECT_EQ(Messages(), (std::vector<ShownMessage>{{"是否清空数据库？", "全部删除提示", 49},
                                                    {"是否清空数据库？", "全部删除提示", 49},
                                                    {"已全部删除！", "删除成功", 64}}));
  EXPECT_TRUE(t.window.rows.empty());
  EXPECT_EQ(Table(), ReadFixture("saved/empty.edb").substr(0, 20) + std::string("\x25\0\0\0", 4) +
                         ReadFixture("saved/empty.edb").substr(24));

  std::filesystem::remove(path);
  DeleteAll(t.program.saved);
  EXPECT_EQ(Messages().back(), (ShownMessage{"全部删除失败！", "删除失败", 64}));
}

// --- The add window ---

TEST_F(ListTest, AddingARecord) {
  StartWithThree();
  t.window.onOpenModal = [&](Win w) {
    ASSERT_EQ(w, Win::AddNumberWindow);
    InitNumberWindow(t.dialog);
    EXPECT_EQ(t.dialog.choice, 0);
    EXPECT_EQ(t.dialog.remark, "备注");
    t.dialog.number = "GJ1";
    t.dialog.choice = 20;  // 联邦国际
    OnAddButton(t.program.saved, t.dialog);
  };
  OpenAddWindow(t.program.saved);
  EXPECT_EQ(Messages(), (std::vector<ShownMessage>{{"添加成功！", "添加成功", 64}}));
  EXPECT_EQ(t.window.rows.back(), (std::vector<Text>{"GJ1", "联邦国际", "备注"}));
  EXPECT_EQ(t.dialog.number, "");
  EXPECT_EQ(t.dialog.remark, "");
  EXPECT_EQ(t.dialog.choice, 20);
  EXPECT_GT(t.dialog.numberFocused, 0);
  EXPECT_FALSE(t.program.saved.table().IsOpen());

  // A remark on two lines is kept with its CR LF, in one cell.
  t.dialog.number = "GJ2";
  t.dialog.remark = "上\r\n下";
  t.dialog.choice = 23;
  OnAddButton(t.program.saved, t.dialog);
  EXPECT_EQ(t.window.rows.back(), (std::vector<Text>{"GJ2", "中邮物流", "上\r\n下"}));
  EXPECT_EQ(t.window.rows.size(), 5u);
}

TEST_F(ListTest, EachComboItemIsStoredByItsName) {
  const std::vector<Text> items = {
      "中通", "天天", "申通", "圆通", "汇通", "中诚", "中铁", "亚风",
      "韵达", "速尔", "新邦", "星辰", "顺丰", "快捷", "TNT", "DHL",
      "EMS", "德邦", "宅急送", "飞康达", "联邦国际", "联邦国内", "广东邮政", "中邮物流"};
  WriteTable(ReadFixture("saved/empty.edb"));
  std::vector<Text> stored;
  for (std::size_t i = 0; i < items.size(); ++i) {
    t.dialog.number = "N";
    t.dialog.choice = static_cast<int>(i);
    OnAddButton(t.program.saved, t.dialog);
    stored.push_back(t.window.rows.back()[1]);
  }
  EXPECT_EQ(stored, items);
}

TEST_F(ListTest, AnEmptyNumberIsRefusedBeforeTheTableIsTouched) {
  StartWithThree();
  InitNumberWindow(t.dialog);
  OnAddButton(t.program.saved, t.dialog);
  EXPECT_EQ(Messages(), (std::vector<ShownMessage>{{"请输入单号！", "提示", 48}}));
  EXPECT_EQ(t.dialog.numberFocused, 1);
  EXPECT_EQ(t.dialog.remark, "备注");
  EXPECT_EQ(Table(), ReadFixture("saved/three.edb"));
}

TEST_F(ListTest, AFailedAddWritesIntoNoOtherRecord) {
  StartWithThree();
  // Another program holds recordCount, so no record can be added.
  SharedFile other;
  ASSERT_TRUE(other.Open(path));
  ASSERT_TRUE(other.TryLock(16, 1));
  t.dialog.number = "GJ1";
  t.dialog.remark = "r";
  OnAddButton(t.program.saved, t.dialog);
  EXPECT_EQ(Messages(), (std::vector<ShownMessage>{{"添加失败！", "添加失败", 64}}));
  EXPECT_EQ(t.dialog.number, "");
  EXPECT_EQ(t.dialog.remark, "");
  other.Close();
  EXPECT_EQ(Table(), ReadFixture("saved/three.edb"));

  // No table at all.
  std::filesystem::remove(path);
  t.dialog.number = "GJ1";
  OnAddButton(t.program.saved, t.dialog);
  EXPECT_EQ(Messages().back(), (ShownMessage{"添加失败！", "添加失败", 64}));
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST_F(ListTest, AnAddThatFailsOnTheWayChangesNothing) {
  // Every write failing in turn, the first one, then the second, and so on
  // (a full disk): each failed add is reported and leaves the table as it
  // was; the first add that meets no failure is made.
  WriteTable(ReadFixture("saved/three.edb"));
  for (int k = 0;; ++k) {
    SCOPED_TRACE("writes before the failure: " + std::to_string(k));
    ASSERT_LT(k, 100);
    t.dialog.number = "GJ1";
    t.dialog.remark = "r";
    FailFileWritesAfter(k, true);
    OnAddButton(t.program.saved, t.dialog);
    FailFileWritesAfter(-1);
    if (Messages().back().text == "添加成功！") break;
    EXPECT_EQ(Messages().back(), (ShownMessage{"添加失败！", "添加失败", 64}));
    EXPECT_EQ(Table(), ReadFixture("saved/three.edb"));
    EXPECT_EQ(t.window.rows, (Rows{kRow1, kRow2, kRow3}));
  }
  EXPECT_EQ(t.window.rows, (Rows{kRow1, kRow2, kRow3, {"GJ1", "中通", "r"}}));
}

TEST_F(ListTest, ATableIsMadeWholeOrNotAtAll) {
  // The disk is full when the first table would be written: no table, not
  // even an empty file, so that it is written once there is room.
  std::filesystem::remove(path);
  for (int k = 0; k < 3; ++k) {
    FailFileWritesAfter(k);
    WriteEmptyTableIfMissing(t.program.saved);
    FailFileWritesAfter(-1);
    EXPECT_FALSE(std::filesystem::exists(path)) << k;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(path.parent_path()),
                          std::filesystem::directory_iterator()),
            0);
  WriteEmptyTableIfMissing(t.program.saved);
  EXPECT_EQ(Table(), ReadFixture("saved/empty.edb"));
}

// --- Tables of another shape ---

// The three-record table with one field renamed (the name's 4 bytes at
// `at`), so that the table lacks the field of that name.
std::string RenamedField(std::size_t at) {
  std::string three = ReadFixture("saved/three.edb");
  return three.replace(at, 4, std::string("Ex\0\0", 4));
}

TEST_F(ListTest, AnAddIntoATableWithoutANumberFieldMakesTheOtherWrites) {
  WriteTable(RenamedField(116));  // 单号 is "Ex"
  t.dialog.number = "GJ1";
  t.dialog.remark = "r";
  t.dialog.choice = 16;  // EMS
  OnAddButton(t.program.saved, t.dialog);
  EXPECT_EQ(Messages(), (std::vector<ShownMessage>{{"添加成功！", "添加成功", 64}}));
  EXPECT_EQ(t.window.rows.back(), (std::vector<Text>{"", "EMS", "r"}));

  // Without 备注 the add fails by the remark's write, and changes nothing.
  WriteTable(RenamedField(260));
  t.dialog.number = "GJ1";
  OnAddButton(t.program.saved, t.dialog);
  EXPECT_EQ(Messages().back(), (ShownMessage{"添加失败！", "添加失败", 64}));
  EXPECT_EQ(Table(), RenamedField(260));
}

TEST_F(ListTest, ASortOfATableWithoutARemarkFieldWritesTheFieldsItHas) {
  WriteTable(RenamedField(260));  // 备注 is "Ex"
  RefillList(t.program.saved);
  SortByColumn(t.program.saved, 1);  // ascending: 联邦国内, 顺丰, 中通
  EXPECT_TRUE(Messages().empty());
  // 单号 and 公司 take the rows' order; the third field stays where it was.
  const std::string three = ReadFixture("saved/three.edb");
  const std::string sorted = ReadFixture("saved/three_sorted_by_company.edb");
  std::string expected = RenamedField(260);
  for (std::size_t r : {0u, 1u, 2u}) {
    const std::size_t at = 332 + 136 * r;
    expected.replace(at + 4, 32, sorted.substr(at + 4, 32));
  }
  EXPECT_EQ(Table(), expected);
  RefillList(t.program.saved);
  EXPECT_EQ(t.window.rows, (Rows{{"LB300", "联邦国内", "备注"},
                                 {"SF100", "顺丰", "第一行\r\n第二行"},
                                 {"ZT200", "中通", "国内件"}}));
}

// --- The edit window ---

TEST_F(ListTest, EditingWithNoRowSelectedWarns) {
  StartWithThree();
  EditSelected(t.program.saved);
  EXPECT_EQ(Messages(), (std::vector<ShownMessage>{{"请选择想要编辑的单号", "提示", 48}}));
  EXPECT_TRUE(t.window.opened.empty());
}

TEST_F(ListTest, EditingARecord) {
  StartWithThree();
  t.window.selectedRow = 2;
  t.window.onOpenModal = [&](Win w) {
    ASSERT_EQ(w, Win::EditNumberWindow);
    LoadEditWindow(t.program.saved, t.dialog);
    EXPECT_EQ(t.dialog.number, "LB300");
    EXPECT_EQ(t.dialog.remark, "国内件");
    EXPECT_EQ(t.dialog.choice, 21);  // 联邦国内
    t.dialog.remark = "新备注";
    OnEditButton(t.program.saved, t.dialog);
  };
  EditSelected(t.program.saved);
  EXPECT_EQ(t.program.saved.state.editRecordNumber, 3);
  EXPECT_TRUE(t.dialog.closed);
  EXPECT_EQ(Messages(), (std::vector<ShownMessage>{{"编辑成功！", "编辑成功", 64}}));
  EXPECT_EQ(t.window.rows, (Rows{kRow1, kRow2, {"LB300", "联邦国内", "新备注"}}));
  EXPECT_FALSE(t.program.saved.table().IsOpen());
}

TEST_F(ListTest, TheStoredCourierPicksTheFirstItemItBegins) {
  struct Case {
    Text company;
    int selection;
    Text stored;  // after 编辑(&E) without changes
  };
  const Case cases[] = {
      {"联邦", 20, "联邦国际"},
      {"ems", 16, "EMS"},
      {"XYZ", 0, "中通"},
      {"", 0, "中通"},
      {"中邮物流", 23, "中邮物流"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.company);
    WriteTable(ReadFixture("saved/three.edb"));
    TableStore table;
    ASSERT_TRUE(table.Open(path));
    ASSERT_TRUE(table.WriteField("公司", c.company));
    table.Close();
    t.program.saved.state.editRecordNumber = 1;
    LoadEditWindow(t.program.saved, t.dialog);
    EXPECT_EQ(t.dialog.choice, c.selection);
    OnEditButton(t.program.saved, t.dialog);
    EXPECT_EQ(t.window.rows[0], (std::vector<Text>{"SF100", c.stored, "备注"}));
  }
}

TEST_F(ListTest, AFailedEditKeepsTheWindowOpen) {
  // No table: the boxes keep their first contents, and 编辑(&E) fails.
  std::filesystem::remove(path);
  t.program.saved.state.editRecordNumber = 1;
  LoadEditWindow(t.program.saved, t.dialog);
  EXPECT_EQ(t.dialog.number, "");
  EXPECT_EQ(t.dialog.remark, "备注");
  EXPECT_EQ(t.dialog.choice, 0);
  OnEditButton(t.program.saved, t.dialog);
  EXPECT_EQ(Messages(), (std::vector<ShownMessage>{{"编辑失败！", "编辑失败", 64}}));
  EXPECT_FALSE(t.dialog.closed);

  // After a failed edit the refill has closed the table: a second try fails too.
  WriteTable(ReadFixture("saved/three.edb"));
  OnEditButton(t.program.saved, t.dialog);
  EXPECT_EQ(Messages().back(), (ShownMessage{"编辑失败！", "编辑失败", 64}));
  EXPECT_EQ(Table(), ReadFixture("saved/three.edb"));
}

TEST_F(ListTest, AnEditOfARowBeyondTheRecordsChangesNoOtherRecord) {
  // Row 2 was selected, but another program has since cut the table to two
  // records: the last one must not be loaded and rewritten instead.
  StartWithThree();
  const std::string two = ReadFixture("saved/three.edb").substr(0, 16) + std::string("\x02\0\0\0", 4) +
                          ReadFixture("saved/three.edb").substr(20, 332 + 2 * 136 - 20);
  WriteTable(two);
  t.program.saved.state.editRecordNumber = 3;
  LoadEditWindow(t.program.saved, t.dialog);
  EXPECT_EQ(t.dialog.number, "");
  EXPECT_EQ(t.dialog.remark, "备注");
  t.dialog.number = "LB300";
  OnEditButton(t.program.saved, t.dialog);
  EXPECT_EQ(Messages(), (std::vector<ShownMessage>{{"编辑失败！", "编辑失败", 64}}));
  EXPECT_EQ(Table(), two);
}

TEST(ListMenu, ItemsInOrder) {
  std::vector<Text> captions;
  for (const ListMenuItem& item : ListMenu()) captions.push_back(item.caption);
  EXPECT_EQ(captions, (std::vector<Text>{"加入查询", "添加单号", "编辑单号", "删除单号\tDel", "全部删除", "取消"}));
  EXPECT_EQ(ListMenu()[5].run, nullptr);
}

}  // namespace
}  // namespace tv
