// Every courier end to end: the command-line front end (in-process, so the
// test can play the user who reads the code image) queries the courier
// sandbox on loopback. Each case checks what the sandbox received - method,
// path, query, Referer, body, cookie - and the result page written or the
// navigation printed. Expected requests are written out here from the
// couriers' documented forms; Chinese texts are u8 literals converted at run
// time.
//
// With TV_CLI_WINE naming the Windows build of the command line
// (tarvolin-cli.exe), the same cases run that program under Wine instead,
// through scripts/wine-run, against the same sandbox on loopback: so
// WinINet, the scripting objects, their shared cookies and the code images
// are proven on Wine's implementation of those interfaces. The test types
// the code when the program asks for it on its standard input.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "cli/cli.h"
#include "sandbox/sandbox.h"
#include "support/test_support.h"
#include "text/text.h"

namespace tv {
namespace {

using sandbox::LoggedRequest;

std::string U8(std::u8string_view s) { return std::string(s.begin(), s.end()); }

struct CliRun {
  int code;
  std::string out, err;  // UTF-8, as the terminal shows them
};

class CliEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(server.Start(), 0);
    host = server.HostPort();
    const auto run = home.path() / "run";
    std::filesystem::create_directory(run);
    ::chmod(run.c_str(), 0700);
    ::setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home.path() / "config").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    ::setenv("HOME", home.path().c_str(), 1);
  }

  CliRun Cli(std::vector<std::string> args) {
    args.insert(args.begin(), {"--sites", host});
    if (const char* exe = std::getenv("TV_CLI_WINE")) return UnderWine(exe, args);
    std::ostringstream out, err;
    cli::CliIo io{out, err, [this](const std::filesystem::path& image) -> std::optional<std::string> {
                    codeImage = image;
                    typedCode = server.LatestCode();
                    return typedCode;
                  }};
    const int code = cli::CliMain(args, io);
    return {code, out.str(), err.str()};
  }

  // A Windows path of the program under Wine as a path here: Z: is the
  // root, C: the prefix's drive_c.
  static std::string HostPath(std::string path) {
    for (char& c : path) {
      if (c == '\\') c = '/';
    }
    if (path.size() > 2 && (path[0] == 'Z' || path[0] == 'z') && path[1] == ':') return path.substr(2);
    if (path.size() > 2 && (path[0] == 'C' || path[0] == 'c') && path[1] == ':') {
      return std::string(std::getenv("WINEPREFIX")) + "/drive_c" + path.substr(2);
    }
    return path;
  }

  // Runs tarvolin-cli.exe under Wine; reads the code image's path from its
  // prompt and types the code the sandbox drew last.
  CliRun UnderWine(const char* built, const std::vector<std::string>& args) {
    // A copy of the program per test: its saved numbers lie beside it.
    const std::filesystem::path exe = home.path() / "win" / "tarvolin-cli.exe";
    if (!std::filesystem::exists(exe)) {
      std::filesystem::create_directories(exe.parent_path());
      std::filesystem::copy_file(built, exe);
    }
    int in[2], out[2], err[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0 || ::pipe(err) != 0) return {-1, "", "pipe"};
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
      std::vector<std::string> all = {TV_WINE_RUN, exe.string()};
      all.insert(all.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (std::string& a : all) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    CliRun run{-1, "", ""};
    const std::string saved = U8(u8"验证码图片已保存到 "), prompt = U8(u8"请输入验证码：");
    bool answered = false;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    for (int open = 2; open > 0;) {
      if (::poll(fds, 2, -1) < 0) break;
      for (int i = 0; i < 2; ++i) {
        if (fds[i].fd < 0 || fds[i].revents == 0) continue;
        char buffer[4096];
        const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
        if (n <= 0) {
          ::close(fds[i].fd);
          fds[i].fd = -1;
          --open;
          continue;
        }
        (i == 0 ? run.out : run.err).append(buffer, static_cast<std::size_t>(n));
      }
      const std::size_t at = run.err.find(saved);
      if (!answered && at != std::string::npos && run.err.find(prompt, at) != std::string::npos) {
        const std::size_t from = at + saved.size();
        codeImage = HostPath(run.err.substr(from, run.err.find('\n', from) - from));
        typedCode = server.LatestCode();
        const std::string line = typedCode + "\r\n";
        if (::write(in[1], line.data(), line.size()) < 0) break;
        answered = true;
      }
    }
    ::close(in[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // What the prompt printed is the terminal's business, not the program's messages.
    if (answered) run.err.erase(run.err.find(saved), run.err.find(prompt) + prompt.size() - run.err.find(saved));
    return run;
  }

  // The requests that reached `path`, in order.
  std::vector<LoggedRequest> To(const std::string& path) const {
    std::vector<LoggedRequest> found;
    for (const auto& r : server.Requests()) {
      if (r.path == path) found.push_back(r);
    }
    return found;
  }

  std::string ResultPage(const CliRun& run) const {
    const auto at = run.out.rfind("result page: ");
    if (at == std::string::npos) return {};
    const auto end = run.out.find('\n', at);
    return test::ReadFileBytes(HostPath(run.out.substr(at + 13, end - at - 13)));
  }

  test::TempDir home;
  sandbox::Sandbox server;
  std::string host;
  std::filesystem::path codeImage;
  std::string typedCode;
};

enum class Head { Styled, Plain, Xhtml };

struct Fetched {
  int courier;
  std::string number;
  std::string method;  // as on the wire
  std::string path;
  std::string query;   // "{code}" stands for the code the user typed
  std::string body;    // "{code}", "{token}" likewise
  std::string referer;  // "{host}" stands for the sandbox's host:port
  Head head;
  bool wholeAnswer;    // no markers: the courier's whole page is shown
};

std::string Fill(std::string s, const std::map<std::string, std::string>& values) {
  for (const auto& [key, value] : values) {
    for (std::size_t at; (at = s.find(key)) != std::string::npos;) s.replace(at, key.size(), value);
  }
  return s;
}

const Fetched kFetched[] = {
    {0, "1234567890", "POST", "/bill.aspx", "", "ID=1234567890&Submit4=%CC%E1%BD%BB",
     "http://{host}/", Head::Styled, false},
    {1, "1234567890", "GET", "/webquery/query.asp", "wen=1234567890", "",
     "http://{host}/webquery/query.asp?wen=1234567890", Head::Styled, false},
    {2, "1234567890", "POST", "/sto-express.php", "",
     "wen=1234567890&code={code}&Submit2=%C9%EA%CD%A8%B2%E9%D1%AF", "http://{host}", Head::Plain,
     false},
    {3, "1234567890", "GET", "/query/trackquery.asp", "BillCode=1234567890", "",
     "http://{host}/query/trackquery.asp?BillCode=1234567890", Head::Plain, false},
    {4, "1234567890", "GET", "/track.do", "inputNumber=1234567890", "",
     "http://{host}/track.do?inputNumber=1234567890", Head::Xhtml, false},
    {5, "1234567890", "GET", "/service/pl_sql.aspx",
     "NumberText=1234567890&CodeText={code}&loginvip.x=53&loginvip.y=7", "",
     "http://{host}/service/pl_sql.aspx?NumberText=1234567890&CodeText={code}&loginvip.x=53&loginvip.y=7",
     Head::Xhtml, false},
    // 顺丰's URL is written without a scheme, and the Referer is the URL as passed.
    {6, "1234567890", "GET", "/tabid/521/Default.aspx", "TrackList=1234567890&code={code}", "",
     "{host}/tabid/521/Default.aspx?TrackList=1234567890&code={code}", Head::Styled, false},
    {9, "1234567890", "GET", "/query/query.asp", "wen=1234567890", "",
     "http://{host}/query/query.asp?wen=1234567890", Head::Styled, true},
    {10, "1234567890", "GET", "/yd.asp", "No=1234567890", "", "http://{host}/yd.asp?No=1234567890",
     Head::Xhtml, false},
    {13, "1234567890", "POST", "/express_oa/ui/trackpod_cces/frmtrackpod_cces.aspx", "",
     "jobno=1234567890", "http://{host}/", Head::Styled, false},
    {14, "1234567890", "GET", "/zjs.asp", "no=1234567890", "", "http://{host}/zjs.asp?no=1234567890",
     Head::Plain, false},
    {15, "EA123456789CN", "POST", "/qcgzOutQueryAction.do", "",
     "reqCode=browseBASE&myEmsbarCode={token}&mailNum=EA123456789CN&checkCode={code}"
     "&optijiaot.x=15&optijiaot.y=10",
     "http://{host}/qcgzOutQueryAction.do", Head::Xhtml, false},
    {19, "1234567890", "POST", "/jsp/hwcx/cxh.jsp", "", "ColumnID=33&QueryNO=1234567890",
     "http://{host}", Head::Plain, true},
};

std::string HeadStart(Head h) {
  return h == Head::Xhtml ? "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\""
                          : "<html>\r\n<head>\r\n<title>Morvath-Tarvolin</title>";
}

std::size_t Count(const std::string& hay, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

TEST_F(CliEndToEnd, EveryFetchedCourierSendsItsRequestAndShowsItsTable) {
  for (const Fetched& c : kFetched) {
    SCOPED_TRACE("courier " + std::to_string(c.courier));
    server.ClearRequests();
    const CliRun run = Cli({"query", "--courier", std::to_string(c.courier), c.number});
    ASSERT_EQ(run.code, 0) << run.err;

    const auto sent = To(c.path);
    // EMS also fetches its form at start-up and after the query from the same path.
    std::vector<LoggedRequest> queries;
    for (const auto& r : sent) {
      if (r.query.find("gotoSearch") == std::string::npos) queries.push_back(r);
    }
    ASSERT_EQ(queries.size(), 1u) << run.err;
    const LoggedRequest& q = queries[0];

    std::map<std::string, std::string> values{{"{host}", host}};
    const bool needsCode = c.courier == 2 || c.courier == 5 || c.courier == 6 || c.courier == 15;
    if (needsCode) {
      // The user read the code off the image the program saved.
      ASSERT_TRUE(std::filesystem::exists(codeImage));
      EXPECT_EQ(test::ReadFileBytes(codeImage).substr(0, 4), "\x89PNG");
      const auto at = q.body.find("checkCode=");
      values["{code}"] = typedCode;
      if (c.courier == 15) {
        const auto token = q.body.find("myEmsbarCode=") + 13;
        values["{token}"] = q.body.substr(token, q.body.find('&', token) - token);
        EXPECT_FALSE(values["{token}"].empty());
        EXPECT_NE(at, std::string::npos);
      }
      // The query went back in the session that fetched the image.
      const std::map<int, std::string> imagePaths = {
          {2, "/stocode.php"}, {5, "/link/CreateValidCode.aspx"}, {6, "/Countersign.aspx"},
          {15, "/servlet/ImageCaptchaServlet"}};
      const auto images = To(imagePaths.at(c.courier));
      ASSERT_FALSE(images.empty());
      EXPECT_NE(images[0].Header("Cookie").find(sandbox::Sandbox::kSessionCookie), std::string::npos);
      EXPECT_EQ(q.Header("Cookie"), images[0].Header("Cookie"));
    }
    EXPECT_EQ(q.method, c.method);
    EXPECT_EQ(q.query, Fill(c.query, values));
    EXPECT_EQ(q.body, Fill(c.body, values));
    EXPECT_EQ(q.Header("Referer"), Fill(c.referer, values));
    if (c.method == "POST") {
      EXPECT_EQ(q.Header("Content-Type"), "application/x-www-form-urlencoded");
    }

    const std::string page = ResultPage(run);
    ASSERT_FALSE(page.empty()) << run.out << run.err;
    EXPECT_EQ(page.rfind(HeadStart(c.head), 0), 0u);
    EXPECT_NE(page.find(c.number), std::string::npos) << page;
    EXPECT_EQ(page.substr(page.size() - 16), "</body>\r\n</html>");
    // A cut page keeps none of the courier's own page end; a whole answer keeps it.
    EXPECT_EQ(Count(LowerAscii(page), "</html>"), c.wholeAnswer ? 2u : 1u) << page;
  }
}

TEST_F(CliEndToEnd, EveryCourierPageCourierNavigatesToItsPage) {
  const std::pair<int, std::string> cases[] = {
      {7, "/EasWeb/show1.jsp?id=1234567890"},
      {8, "/query.asp?wen=1234567890&Submit=%ACd%B8%DF"},
      {11, "/online/Tracking_result.aspx?catid=41|133&bill=1234567890"},
      {12, "/ws-goods.do?dispatch=list&pageType=02&subType=0&sn=1234567890"},
      {16, "/publish/cn/zh/eshipping/track.high.html?pageToInclude=RESULTS&AWB=1234567890&type=fasttrack"},
      {17, "/tracker/trackandtracequerybycons.do?conNos=1234567890"},
      {18, "/webclient/query/vipQueryFlow.do?id=1234567890"},
      {20, "/Search/ReadPage.aspx?id=1234567890"},
      {21, "/Tracking/Detail?ascend_header=1&totalPieceNum=&clienttype=dotcomreg&cntry_code=cn"
           "&tracknumber_list=1234567890&language=sim&trackNum=1234567890"},
      {22, "/app/track?method=query&language=zh&region=CN&tn=1234567890"},
      {23, "/hml/customer/orderinfo1.jsp?origin=&outorderid=1234567890"},
  };
  for (const auto& [courier, url] : cases) {
    SCOPED_TRACE("courier " + std::to_string(courier));
    const CliRun run = Cli({"query", "--courier", std::to_string(courier), "1234567890"});
    ASSERT_EQ(run.code, 0) << run.err;
    const std::string last = run.out.substr(run.out.rfind("navigate: "));
    EXPECT_EQ(last, "navigate: http://" + host + url + "\n");
  }
}

TEST_F(CliEndToEnd, MessagesGoToStandardErrorInOrder) {
  // 中通 does not know numbers starting with 0: its failure message, and no page.
  CliRun run = Cli({"query", "--courier", U8(u8"中通"), "0123"});
  EXPECT_EQ(run.err, U8(u8"[查询失败] 查询失败！无此运单跟踪记录！\n"));
  EXPECT_EQ(run.out.find("result page: "), std::string::npos);

  // Two couriers: 中通's success message comes before 天天's line-limit refusal
  // (中通 runs first in the fixed order, whatever the order of the options).
  std::vector<std::string> args = {"query", "--courier", U8(u8"天天"), "--courier", U8(u8"中通")};
  for (int i = 0; i < 11; ++i) args.push_back("10" + std::to_string(i));
  run = Cli(args);
  EXPECT_EQ(run.err, U8(u8"[查询成功] 信息查询成功！稍后显示查询结果！\n"
                        u8"[警告] 最多支持查询10行单号！\n"));
}

TEST_F(CliEndToEnd, AWrongCodeGetsTheRefusalAndEmsReportsFailure) {
  CliRun run = Cli({"query", "--courier", "EMS", "--code", "0000", "EA123456789CN"});
  EXPECT_EQ(run.err, U8(u8"[查询失败] 信息查询失败！可能是单号、验证码不正确或者超过官方查询期限。\n"));

  run = Cli({"query", "--courier", U8(u8"圆通"), "--code", "0000", "1234567890"});
  const std::string page = ResultPage(run);
  EXPECT_EQ(page.find("<td>1234567890</td>"), std::string::npos);
}

TEST_F(CliEndToEnd, NoSandboxMeansNoAnswerReportedPerCourier) {
  server.Stop();
  const CliRun run = Cli({"query", "--courier", U8(u8"天天"), "--courier", U8(u8"汇通"), "1234567890"});
  EXPECT_EQ(run.code, 0);
  EXPECT_EQ(run.err, U8(u8"[查询失败] 查询失败！无法连接到查询网站。\n"
                        u8"[查询失败] 查询失败！无法连接到查询网站。\n"));
  EXPECT_EQ(run.out.find("result page: "), std::string::npos);
}

TEST_F(CliEndToEnd, SavedNumbersRoundTrip) {
  CliRun run = Cli({"saved", "add", "1234567890", U8(u8"联邦国际")});
  EXPECT_EQ(run.err, U8(u8"[添加成功] 添加成功！\n"));
  run = Cli({"saved", "add", "EA123456789CN", "EMS", "gift"});
  run = Cli({"saved", "sort", "0"});
  EXPECT_EQ(run.out, U8(u8"单号\t公司\t备注\n"
                        u8"0\t1234567890\t联邦国际\t备注\n"
                        u8"1\tEA123456789CN\tEMS\tgift\n"));
  run = Cli({"saved", "edit", "1", "EA123456789CN", U8(u8"顺丰"), "box"});
  EXPECT_EQ(run.err, U8(u8"[编辑成功] 编辑成功！\n"));
  run = Cli({"saved", "delete", "0"});
  EXPECT_EQ(run.out, U8(u8"单号\t公司\t备注\n0\tEA123456789CN\t顺丰\tbox\n"));
  run = Cli({"saved", "clear"});
  EXPECT_EQ(run.out, U8(u8"单号\t公司\t备注\n"));
}

TEST_F(CliEndToEnd, UpdateCheckReadsTheMakersVersionFile) {
  CliRun run = Cli({"update"});
  EXPECT_EQ(run.err, U8(u8"[无更新] 本软件已是最新版本，不需要更新！\n"));
  ASSERT_EQ(To("/updata/updata.txt").size(), 1u);
  server.Stop();
  run = Cli({"update"});
  EXPECT_EQ(run.err, U8(u8"[检查更新] 检查更新失败，无法连接到服务器！\n"));
}

TEST_F(CliEndToEnd, ShowPrintsTheResultTableAsText) {
  const CliRun run = Cli({"query", "--courier", "1", "--show", "1001", "1002"});
  const std::string shown = run.out.substr(run.out.find("----\n"));
  // The table's rows, one per line; no markup and no style sheet.
  EXPECT_NE(shown.find("\n1001 "), std::string::npos) << shown;
  EXPECT_NE(shown.find("\n1002 "), std::string::npos) << shown;
  EXPECT_EQ(shown.find('<'), std::string::npos) << shown;
  EXPECT_EQ(shown.find("font-size"), std::string::npos) << shown;
}

TEST_F(CliEndToEnd, NumbersComeFromAFileOfLines) {
  const auto file = home.path() / "numbers.txt";
  std::ofstream(file) << "1001\r\n1002\n";
  const CliRun run = Cli({"query", "--courier", "1", "--file", file.string()});
  ASSERT_EQ(run.code, 0) << run.err;
  const auto sent = To("/webquery/query.asp");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].query, "wen=1001%0D%0A1002");
}

// The program itself, as the README runs it, with the sandbox in-process.
TEST_F(CliEndToEnd, TheProgramQueriesTheBuiltInSandbox) {
  const std::string command = std::string(TV_CLI_PROGRAM) +
                              " --sandbox query --courier 1 --show 1001 1002 2>&1 </dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << out;
  EXPECT_NE(out.find("courier sandbox on 127.0.0.1:"), std::string::npos) << out;
  EXPECT_NE(out.find("\n1001 "), std::string::npos) << out;
  EXPECT_NE(out.find("\n1002 "), std::string::npos) << out;
}

TEST_F(CliEndToEnd, BadCommandLinesAreRefusedClearly) {
  ASSERT_EQ(Cli({"saved", "add", "1234567890", "EMS"}).code, 0);
  const std::string dir = home.path().string(), file = dir + "/numbers.txt";
  std::ofstream(file) << "1001\n";
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"query", "--courier", "nobody", "1"}, "unknown courier: nobody (see 'couriers')"},
      {{"query", "--courier", "99999999999999999999", "1"},
       "unknown courier: 99999999999999999999 (see 'couriers')"},
      {{"query", "--courier", "1", "--file", dir}, "cannot read " + dir},
      {{"query", "--courier", "1", "--file", file, "1002"},
       "give the numbers as arguments or with --file, not both"},
      {{"frobnicate"}, "unknown command: frobnicate"},
      {{"update", "now"}, "'update' takes no arguments"},
      {{"saved", "delete", "1"}, "no row 1"},
      {{"saved", "delete", "99999999999999999999"}, "no row 99999999999999999999"},
      {{"saved", "delete", "x"}, "not a row: x"},
      {{"saved", "sort", "3"}, "no column 3"},
      {{"saved", "clear", "now"}, "usage: saved clear"},
      {{"saved", "add", "1", "EMS", "r", "more"}, "usage: saved add NUMBER COURIER [REMARK]"},
      {{"saved", "edit", "0", "1"}, "usage: saved edit ROW NUMBER COURIER [REMARK]"},
  };
  for (const auto& c : cases) {
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.code, 2) << c.error;
    EXPECT_EQ(run.err, "tarvolin-cli: " + c.error + "\n(see tarvolin-cli --help)\n");
  }
  // None of them changed the saved numbers or asked any site anything.
  EXPECT_EQ(Cli({"saved", "list"}).out, U8(u8"单号\t公司\t备注\n0\t1234567890\tEMS\t备注\n"));
  EXPECT_TRUE(server.Requests().empty());

  std::ostringstream out, err;
  cli::CliIo io{out, err, nullptr};
  EXPECT_EQ(cli::CliMain({"--sites"}, io), 2);
  EXPECT_EQ(err.str(), "tarvolin-cli: --sites needs a value\n(see tarvolin-cli --help)\n");

  const CliRun help = Cli({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("Usage: tarvolin-cli"), std::string::npos);
}

TEST_F(CliEndToEnd, ACodeImageThatCannotBeSavedEndsTheQuery) {
  // A link where the image would go is not written through.
  const auto dir = home.path() / "run" / "tarvolin";
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  std::filesystem::create_symlink(home.path() / "elsewhere.png", dir / "code.png");
  const CliRun run = Cli({"query", "--courier", U8(u8"圆通"), "1234567890"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, "cannot write the code image to " + (dir / "code.png").string() + "\n");
  EXPECT_TRUE(codeImage.empty()) << "the user was asked for the code of an image never saved";
  EXPECT_TRUE(To("/service/pl_sql.aspx").empty());
}

}  // namespace
}  // namespace tv
