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
// each code when the program asks for it on its standard input. Cases of
// what only the Linux build has are skipped there, saying why.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <nlohmann/json.hpp>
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

// The Windows program the cases run under Wine, or null to run in-process.
const char* WineProgram() { return std::getenv("TV_CLI_WINE"); }

// Skips a case of what only the Linux build has, when the cases run under Wine.
#define TV_LINUX_ONLY(why)                                                  \
  if (WineProgram() != nullptr) GTEST_SKIP() << "Linux only: " << why

// A path the program printed, as a path here: under Wine, Z: is the root
// and C: the prefix's drive_c.
std::string HostPath(std::string path) {
  if (WineProgram() == nullptr || path.size() < 3 || path[1] != ':') return path;
  for (char& c : path) {
    if (c == '\\') c = '/';
  }
  const char drive = static_cast<char>(path[0] & ~0x20);
  if (drive == 'Z') return path.substr(2);
  if (drive == 'C') {
    const char* prefix = std::getenv("WINEPREFIX");
    return std::string(prefix != nullptr ? prefix : "") + "/drive_c" + path.substr(2);
  }
  return path;
}

// The bytes of a file whose path the program printed.
std::string ReadPrinted(const std::string& path) { return test::ReadFileBytes(HostPath(path)); }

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
    ::setenv("XDG_STATE_HOME", (home.path() / "state").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home.path() / "cache").c_str(), 1);
    ::setenv("HOME", home.path().c_str(), 1);
  }

  // Runs the command line in-process against the sandbox; `setup` may change
  // what the terminal looks like to it.
  CliRun Cli(std::vector<std::string> args, const std::function<void(cli::CliIo&)>& setup = {}) {
    args.insert(args.begin(), {"--sites", host});
    if (const char* exe = WineProgram()) {
      // Under Wine only standard input can be given; a terminal cannot.
      std::ostringstream unused;
      cli::CliIo io{unused, unused, nullptr};
      if (setup) setup(io);
      EXPECT_FALSE(io.terminal) << "no terminal under the test";
      std::optional<std::string> input;
      if (io.in != nullptr) input = std::string(std::istreambuf_iterator<char>(*io.in), {});
      return UnderWine(exe, args, input);
    }
    std::ostringstream out, err;
    cli::CliIo io{out, err,
                  [this](const std::string& courier, const std::filesystem::path& image) -> std::optional<std::string> {
                    askedFor.push_back(courier);
                    codeImage = image;
                    typedCode = CodeShownFor(courier);
                    return typedCode;
                  }};
    if (setup) setup(io);
    const int code = cli::CliMain(args, io);
    return {code, out.str(), err.str()};
  }

  // Runs tarvolin-cli.exe under Wine with `args`. Standard input is `input`
  // when given; otherwise it stays open, and each time the program asks for
  // a courier's code ("COURIER: " and the prompt) the test reads the image's
  // path from the line before and types the code that image shows. The
  // prompts are the terminal's business: they are left out of `err`.
  CliRun UnderWine(const char* built, const std::vector<std::string>& args,
                   const std::optional<std::string>& input) {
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
      ::setpgid(0, 0);  // a group of its own, so that a kill reaches Wine too
      ::dup2(in[0], 0);
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      for (const int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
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
    ::signal(SIGPIPE, SIG_IGN);
    if (input) {
      if (::write(in[1], input->data(), input->size()) < 0) ADD_FAILURE() << "cannot write standard input";
      ::close(in[1]);
      in[1] = -1;
    }
    CliRun run{-1, "", ""};
    const std::string prompt = U8(u8": 请输入验证码："), saved = ": code image saved to ";
    std::vector<std::string> prompts;
    std::size_t scanned = 0;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    for (int open = 2; open > 0;) {
      // A program that waits for what the test does not know to give fails the case.
      const int ready = ::poll(fds, 2, 120000);
      if (ready <= 0) {
        ADD_FAILURE() << "tarvolin-cli.exe went silent; its standard error:\n" << run.err;
        ::kill(-pid, SIGKILL);
        break;
      }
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
      for (std::size_t at; in[1] >= 0 && (at = run.err.find(prompt, scanned)) != std::string::npos;) {
        const std::size_t line = run.err.rfind('\n', at) == std::string::npos ? 0 : run.err.rfind('\n', at) + 1;
        const std::string courier = run.err.substr(line, at - line);
        const std::string said = courier + saved;
        const std::size_t image = run.err.rfind(said, line);
        scanned = at + prompt.size();
        prompts.push_back(courier + prompt);
        askedFor.push_back(courier);
        if (image != std::string::npos) {
          const std::size_t from = image + said.size();
          codeImage = HostPath(run.err.substr(from, run.err.find('\n', from) - from));
        }
        typedCode = CodeShownFor(courier);
        const std::string typed = typedCode + "\r\n";
        if (::write(in[1], typed.data(), typed.size()) < 0) ADD_FAILURE() << "cannot type the code";
      }
    }
    if (in[1] >= 0) ::close(in[1]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (WIFSIGNALED(status)) run.err += "[killed by signal " + std::to_string(WTERMSIG(status)) + "]\n";
    for (const std::string& p : prompts) run.err.erase(run.err.find(p), p.size());
    return run;
  }

  // The code that the image last fetched for `courier` (UTF-8) shows, as the
  // user reads it off the picture.
  std::string CodeShownFor(const std::string& courier) const {
    const std::map<std::string, std::string> imagePaths = {
        {U8(u8"申通"), "/stocode.php"}, {U8(u8"圆通"), "/link/CreateValidCode.aspx"},
        {U8(u8"顺丰"), "/Countersign.aspx"}, {"EMS", "/servlet/ImageCaptchaServlet"}};
    const std::string path = imagePaths.at(courier);
    const auto images = To(path);
    if (images.empty()) return {};
    const std::string cookie = images.back().Header("Cookie");
    const std::string key = std::string(sandbox::Sandbox::kSessionCookie) + "=";
    const auto at = cookie.find(key);
    if (at == std::string::npos) return server.LatestCode();
    const std::string id = cookie.substr(at + key.size(), cookie.find(';', at) - at - key.size());
    return server.CodeFor(id, path);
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
    return ReadPrinted(run.out.substr(at + 13, end - at - 13));
  }

  test::TempDir home;
  sandbox::Sandbox server;
  std::string host;
  std::filesystem::path codeImage;
  std::string typedCode;
  std::vector<std::string> askedFor;  // the couriers whose code was asked for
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
  EXPECT_EQ(run.err, U8(u8"中通: [查询失败] 查询失败！无此运单跟踪记录！\n"));
  EXPECT_EQ(run.code, 0) << "no record is an answer";
  EXPECT_EQ(run.out.find("result page: "), std::string::npos);

  // Two couriers: 中通's success message comes before 天天's line-limit refusal
  // (中通 runs first in the fixed order, whatever the order of the options).
  std::vector<std::string> args = {"query", "--courier", U8(u8"天天"), "--courier", U8(u8"中通")};
  for (int i = 0; i < 11; ++i) args.push_back("10" + std::to_string(i));
  run = Cli(args);
  EXPECT_EQ(run.err, U8(u8"中通: [查询成功] 信息查询成功！稍后显示查询结果！\n"
                        u8"天天: [警告] 最多支持查询10行单号！\n"));
  EXPECT_EQ(run.code, 1) << "a refused courier did not answer";
}

TEST_F(CliEndToEnd, AWrongCodeGetsTheRefusalAndEmsReportsFailure) {
  CliRun run = Cli({"query", "--courier", "EMS", "--code", "0000", "EA123456789CN"});
  EXPECT_EQ(run.err, U8(u8"EMS: [查询失败] 信息查询失败！可能是单号、验证码不正确或者超过官方查询期限。\n"));

  // 圆通 has no answer test: its refusal is cut and written as a page like any answer.
  run = Cli({"query", "--courier", U8(u8"圆通"), "--code", "0000", "1234567890"});
  const std::string page = ResultPage(run);
  ASSERT_FALSE(page.empty()) << run.out << run.err;
  EXPECT_EQ(page.rfind(HeadStart(Head::Xhtml), 0), 0u);
  EXPECT_EQ(page.find("<td>1234567890</td>"), std::string::npos);
}

TEST_F(CliEndToEnd, NoSandboxMeansNoAnswerReportedPerCourier) {
  server.Stop();
  const CliRun run = Cli({"query", "--courier", U8(u8"天天"), "--courier", U8(u8"汇通"), "1234567890"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, U8(u8"天天: [查询失败] 查询失败！无法连接到查询网站。\n"
                        u8"汇通: [查询失败] 查询失败！无法连接到查询网站。\n"));
  EXPECT_EQ(run.out.find("result page: "), std::string::npos);
}

TEST_F(CliEndToEnd, SavedNumbersRoundTrip) {
  CliRun run = Cli({"saved", "add", "1234567890", U8(u8"联邦国际")});
  EXPECT_EQ(run.err, U8(u8"[添加成功] 添加成功！\n"));
  EXPECT_EQ(run.code, 0);
  // Names as "couriers" prints them, ASCII letters in any case.
  run = Cli({"saved", "add", "EA123456789CN", "ems", "gift"});
  run = Cli({"saved", "sort", "0"});
  EXPECT_EQ(run.out, U8(u8"row\t单号\t公司\t备注\n"
                        u8"0\t1234567890\t联邦国际\t备注\n"
                        u8"1\tEA123456789CN\tEMS\tgift\n"));
  run = Cli({"saved", "sort", "number", "--desc"});
  EXPECT_EQ(run.out, U8(u8"row\t单号\t公司\t备注\n"
                        u8"0\tEA123456789CN\tEMS\tgift\n"
                        u8"1\t1234567890\t联邦国际\t备注\n"));
  run = Cli({"saved", "edit", "0", "EA123456789CN", U8(u8"顺丰*"), "box"});
  EXPECT_EQ(run.err, U8(u8"[编辑成功] 编辑成功！\n"));
  // The command is the answer to the question it asks.
  run = Cli({"saved", "delete", "1"});
  EXPECT_EQ(run.err, U8(u8"[删除提示] 您确认删除单号吗？ -> OK\n[删除成功] 删除成功！\n"));
  EXPECT_EQ(run.out, U8(u8"row\t单号\t公司\t备注\n0\tEA123456789CN\t顺丰\tbox\n"));
  run = Cli({"saved", "clear"});
  EXPECT_EQ(run.err, U8(u8"[全部删除提示] 是否清空数据库？ -> OK\n[删除成功] 已全部删除！\n"));
  EXPECT_EQ(run.out, U8(u8"row\t单号\t公司\t备注\n"));
}

TEST_F(CliEndToEnd, UpdateCheckReadsTheMakersVersionFile) {
  CliRun run = Cli({"update"});
  EXPECT_EQ(run.err, U8(u8"[无更新] 本软件已是最新版本，不需要更新！\n"));
  EXPECT_EQ(run.code, 0);
  ASSERT_EQ(To("/updata/updata.txt").size(), 1u);
  server.Stop();
  run = Cli({"update"});
  EXPECT_EQ(run.err, U8(u8"[检查更新] 检查更新失败，无法连接到服务器！\n"));
  EXPECT_EQ(run.code, 1);
}

TEST_F(CliEndToEnd, ShowPrintsEachTableAlignedUnderItsCourier) {
  TV_LINUX_ONLY("reading tables needs libxml2, which the Windows build has not");
  const CliRun run = Cli({"query", "--courier", "1", "--courier", "4", "--show", "1001", "1002"});
  ASSERT_EQ(run.code, 0) << run.err;
  // The table's rows, one per line, columns aligned by display width (a
  // Chinese character takes two); no markup and no style sheet.
  EXPECT_NE(run.out.find(U8(u8"天天:   快件单号  时间              跟踪记录\n"
                            u8"天天:   1001      2010-09-24 08:51  已收件\n"
                            u8"天天:   1002      2010-09-23 13:07  已发往下一站\n")),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find(U8(u8"汇通:   1002    2010-09-23 13:07  已发往下一站\n")), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find('<'), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("font-size"), std::string::npos) << run.out;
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
  TV_LINUX_ONLY("the built-in sandbox (--sandbox)");
  const std::string command = std::string(TV_CLI_PROGRAM) +
                              " --sandbox query --courier 1 --show 1001 1002 2>&1 </dev/null";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string out;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  EXPECT_EQ(::pclose(pipe), 0) << out;
  EXPECT_NE(out.find("courier sandbox on 127.0.0.1:"), std::string::npos) << out;
  EXPECT_NE(out.find(U8(u8"天天:   1001 ")), std::string::npos) << out;
  EXPECT_NE(out.find(U8(u8"天天:   1002 ")), std::string::npos) << out;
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
  EXPECT_EQ(Cli({"saved", "list"}).out, U8(u8"row\t单号\t公司\t备注\n0\t1234567890\tEMS\t备注\n"));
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
  TV_LINUX_ONLY("code images there go to %TEMP%, where the test plants no link");
  // A link where the image would go is not written through.
  const auto dir = home.path() / "run" / "tarvolin";
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  const std::string image = (dir / U8(u8"5-圆通-code.png")).string();
  std::filesystem::create_symlink(home.path() / "elsewhere.png", image);
  const CliRun run = Cli({"query", "--courier", U8(u8"圆通"), "1234567890"});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.err, U8(u8"圆通: cannot write the code image to ") + image + "\n");
  EXPECT_TRUE(codeImage.empty()) << "the user was asked for the code of an image never saved";
  EXPECT_TRUE(To("/service/pl_sql.aspx").empty());
}


// The lines of a text, without their line breaks.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The courier a line is labelled with ("" when none).
std::string LabelOf(const std::string& line) {
  const auto colon = line.find(": ");
  return colon == std::string::npos ? std::string() : line.substr(0, colon);
}

// What only Linux has is refused or said plainly by the Windows build.
TEST_F(CliEndToEnd, TheWindowsBuildSaysWhatItLeavesOut) {
  if (WineProgram() == nullptr) GTEST_SKIP() << "the Windows build only";
  CliRun run = Cli({"--sandbox", "query", "--courier", "1", "1001"});
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.err, "tarvolin-cli: --sandbox is not available on Windows: run the courier sandbox elsewhere "
                     "(tarvolin-sandbox --port PORT) and use --sites HOST:PORT\n(see tarvolin-cli --help)\n");
  EXPECT_TRUE(server.Requests().empty());

  run = Cli({"query", "--courier", "1", "--show", "1001"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, "tarvolin-cli: no table reader (libxml2) here: --show prints where each result page is kept\n");
  EXPECT_EQ(Lines(run.out).size(), 1u) << run.out;
  EXPECT_NE(ResultPage(run).find("1001"), std::string::npos) << run.out;
}

TEST_F(CliEndToEnd, EachCourierKeepsItsOwnLabelledResult) {
  const CliRun run = Cli({"query", "--courier", U8(u8"天天"), "--courier", U8(u8"汇通"), "--courier",
                          U8(u8"中通"), "1001", "1002"});
  ASSERT_EQ(run.code, 0) << run.err;
  std::map<std::string, std::string> pages;  // courier -> page path
  for (const std::string& line : Lines(run.out)) {
    const std::string label = LabelOf(line);
    ASSERT_TRUE(label == U8(u8"天天") || label == U8(u8"汇通") || label == U8(u8"中通")) << line;
    const std::string marker = label + ": result page: ";
    if (line.rfind(marker, 0) == 0) pages[label] = line.substr(marker.size());
  }
  ASSERT_EQ(pages.size(), 3u) << run.out;
  std::set<std::string> distinct;
  for (const auto& [courier, path] : pages) {
    distinct.insert(path);
    const std::string page = ReadPrinted(path);
    EXPECT_NE(page.find("1002"), std::string::npos) << courier;
    EXPECT_EQ(page.substr(page.size() - 16), "</body>\r\n</html>") << courier;
  }
  EXPECT_EQ(distinct.size(), 3u) << "each courier's page is its own";
  EXPECT_EQ(LabelOf(Lines(run.err).at(0)), U8(u8"中通"));

  // Every courier at an unreachable site: a failure line for each fetching
  // courier, each naming its own courier; an address for each of the others.
  server.Stop();
  const CliRun all = Cli({"query", "--all", "--code", "1234", "1234567890"});
  EXPECT_EQ(all.code, 1);
  std::set<std::string> failed;
  for (const std::string& line : Lines(all.err)) {
    ASSERT_NE(line.find(U8(u8": [查询失败] 查询失败！无法连接到查询网站。")), std::string::npos) << line;
    failed.insert(LabelOf(line));
  }
  EXPECT_EQ(failed.size(), 13u) << all.err;
  std::set<std::string> navigated;
  for (const std::string& line : Lines(all.out)) navigated.insert(LabelOf(line));
  EXPECT_EQ(navigated.size(), 11u) << all.out;
}

TEST_F(CliEndToEnd, ExitStatusSaysWhetherEveryCourierAnswered) {
  const struct {
    const char* name;
    std::vector<std::string> args;
    int code;
  } cases[] = {
      {"a table and a courier's own page", {"query", "--courier", "1", "--courier", "DHL", "1001"}, 0},
      {"no record is an answer", {"query", "--courier", "0", "0123"}, 0},
      {"no courier ticked", {"query", "1001"}, 1},
      {"no numbers", {"query", "--courier", "1"}, 1},
      {"one courier refuses the input", {"query", "--courier", "1", "--courier", U8(u8"韵达"), "1001", "1002"}, 1},
      {"a usage error", {"query", "--courier", "1", "--bogus"}, 2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Cli(c.args).code, c.code) << c.name;
  }
}

TEST_F(CliEndToEnd, JsonIsOneDocumentThatAParserReads) {
  CliRun run = Cli({"query", "--json", "--courier", U8(u8"天天"), "--courier", "DHL", "1001"});
  EXPECT_EQ(run.code, 0) << run.err;
  const auto doc = nlohmann::json::parse(run.out);  // throws when it is not JSON
  EXPECT_EQ(doc.at("messages"), nlohmann::json::array());
  const auto& couriers = doc.at("couriers");
  ASSERT_EQ(couriers.size(), 2u);
  const auto& tiantian = couriers[0];
  EXPECT_EQ(tiantian.at("index"), 1);
  EXPECT_EQ(tiantian.at("name"), U8(u8"天天"));
  EXPECT_EQ(tiantian.at("numbers"), nlohmann::json::array({"1001"}));
  EXPECT_EQ(tiantian.at("outcome"), "page");
  EXPECT_EQ(tiantian.at("answered"), true);
  EXPECT_TRUE(tiantian.at("url").is_null());
  EXPECT_NE(ReadPrinted(tiantian.at("page").get<std::string>()).find("1001"), std::string::npos);
  if (WineProgram() == nullptr) {
    EXPECT_EQ(tiantian.at("table").at(1), nlohmann::json::array({"1001", "2010-09-24 08:51", U8(u8"已收件")}));
  } else {
    EXPECT_EQ(tiantian.at("table"), nlohmann::json::array()) << "the Windows build reads no tables";
  }
  const auto& dhl = couriers[1];
  EXPECT_EQ(dhl.at("outcome"), "courier-page");
  EXPECT_EQ(dhl.at("url"), "http://" + host + "/publish/cn/zh/eshipping/track.high.html?pageToInclude=RESULTS"
                                              "&AWB=1001&type=fasttrack");
  EXPECT_TRUE(dhl.at("page").is_null());
  EXPECT_EQ(dhl.at("table"), nlohmann::json::array());

  run = Cli({"query", "--json", "--courier", U8(u8"韵达"), "1001", "1002"});
  EXPECT_EQ(run.code, 1);
  const auto refused = nlohmann::json::parse(run.out);
  const auto& yunda = refused.at("couriers").at(0);
  EXPECT_EQ(yunda.at("outcome"), "refused");
  EXPECT_EQ(yunda.at("answered"), false);
  EXPECT_EQ(yunda.at("messages"),
            nlohmann::json::parse(U8(u8R"([{"title":"提示","text":"目前只能查询1个快递单号","style":64}])")));

  const auto list = nlohmann::json::parse(Cli({"couriers", "--json"}).out);
  ASSERT_EQ(list.size(), 24u);
  EXPECT_EQ(list[0], nlohmann::json::parse(U8(
                         u8R"({"index":0,"name":"中通","label":"中通*","severalNumbers":true,"needsCode":false})")));
  EXPECT_EQ(list[15].at("needsCode"), true);

  ASSERT_EQ(Cli({"saved", "add", "1001", U8(u8"天天"), "a \"gift\""}).code, 0);
  const auto saved = nlohmann::json::parse(Cli({"saved", "list", "--json"}).out);
  EXPECT_EQ(saved, nlohmann::json::parse(U8(
                       u8R"({"columns":["单号","公司","备注"],"rows":[{"row":0,"number":"1001","courier":"天天",
                            "remark":"a \"gift\"","cells":["1001","天天","a \"gift\""]}]})")));

  const auto update = nlohmann::json::parse(Cli({"update", "--json"}).out);
  EXPECT_EQ(update.at("outcome"), "up-to-date");
  EXPECT_EQ(update.at("version"), "0.95");
}

TEST_F(CliEndToEnd, ProgressGoesToATerminalOnly) {
  TV_LINUX_ONLY("progress needs a terminal, which the test cannot give a Windows program");
  auto terminal = [](cli::CliIo& io) { io.terminal = true; };
  const std::vector<std::string> args = {"query", "--courier", U8(u8"天天"), "--courier", U8(u8"汇通"), "1001"};
  EXPECT_EQ(Cli(args, terminal).err, U8(u8"[1/2] 天天 …\n[2/2] 汇通 …\n"));
  EXPECT_EQ(Cli(args).err, "");
  std::vector<std::string> quiet = args;
  quiet.push_back("--quiet");
  EXPECT_EQ(Cli(quiet, terminal).err, "");
}

TEST_F(CliEndToEnd, ACodeImageIsDrawnOnATerminalOnly) {
  TV_LINUX_ONLY("the code picture (chafa) on a terminal");
  const std::vector<std::string> args = {"refresh-codes", "--courier", U8(u8"圆通")};
  const CliRun drawn = Cli(args, [](cli::CliIo& io) { io.terminal = true; });
  ASSERT_EQ(drawn.code, 0) << drawn.err;
  // Rows of coloured cells, the colours reset at the end.
  EXPECT_GE(Count(drawn.err, "\n"), 5u) << drawn.err;
  EXPECT_NE(drawn.err.find("\x1b[38;5;"), std::string::npos) << drawn.err;
  EXPECT_EQ(drawn.err.substr(drawn.err.size() - 5), "\x1b[0m\n");
  EXPECT_EQ(Cli(args).err, "");
}

TEST_F(CliEndToEnd, EachCodeCourierIsAskedForItsOwnCode) {
  const CliRun run = Cli({"query", "--courier", U8(u8"申通"), "--courier", U8(u8"圆通"), "1234567890"});
  ASSERT_EQ(run.code, 0) << run.err;
  // In the order the refresh button fetches their images.
  EXPECT_EQ(askedFor, (std::vector<std::string>{U8(u8"圆通"), U8(u8"申通")}));
  EXPECT_NE(run.err.find(U8(u8"申通: code image saved to ")), std::string::npos) << run.err;
  for (const char* path : {"/sto-express.php", "/service/pl_sql.aspx"}) {
    ASSERT_EQ(To(path).size(), 1u) << path;
  }
  EXPECT_EQ(Count(run.out, "result page: "), 2u) << run.out;
  for (const std::string& line : Lines(run.out)) {
    const std::string page = ReadPrinted(line.substr(line.find("result page: ") + 13));
    EXPECT_NE(page.find("1234567890"), std::string::npos) << line << " was refused: " << page;
  }
}

TEST_F(CliEndToEnd, TheSessionOutlivesTheProcessUntilANewOneIsAskedFor) {
  TV_LINUX_ONLY("the session kept between runs (cookie file)");
  const CliRun refresh = Cli({"refresh-codes", "--courier", U8(u8"圆通")});
  ASSERT_EQ(refresh.code, 0) << refresh.err;
  ASSERT_EQ(refresh.out.rfind(U8(u8"圆通: code image: "), 0), 0u) << refresh.out;
  const std::string code = CodeShownFor(U8(u8"圆通"));
  ASSERT_FALSE(code.empty());
  const auto cookies = home.path() / "state" / "tarvolin" / "cookies.txt";
  struct stat st;
  ASSERT_EQ(::stat(cookies.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);

  // A later run with the code the user read answers.
  CliRun run = Cli({"query", "--courier", U8(u8"圆通"), "--code", code, "1234567890"});
  EXPECT_NE(ResultPage(run).find("<td>1234567890</td>"), std::string::npos) << run.out << run.err;
  // A new session is not the one that saw the image.
  run = Cli({"--new-session", "query", "--courier", U8(u8"圆通"), "--code", code, "1234567890"});
  EXPECT_EQ(ResultPage(run).find("<td>1234567890</td>"), std::string::npos) << run.out << run.err;
}

TEST_F(CliEndToEnd, SavedNumbersExportAndImportAsCsv) {
  ASSERT_EQ(Cli({"saved", "add", "1001", U8(u8"天天"), "plain"}).code, 0);
  ASSERT_EQ(Cli({"saved", "add", "EA123456789CN", "EMS", "a, \"quoted\"\r\nsecond line"}).code, 0);
  const std::string before = Cli({"saved", "list", "--json"}).out;
  const std::string file = (home.path() / "saved.csv").string();
  ASSERT_EQ(Cli({"saved", "export", file}).code, 0);
  EXPECT_EQ(test::ReadFileBytes(file), U8(u8"number,courier,remark\r\n"
                                          u8"1001,天天,plain\r\n"
                                          u8"EA123456789CN,EMS,\"a, \"\"quoted\"\"\r\nsecond line\"\r\n"));

  ASSERT_EQ(Cli({"saved", "clear"}).code, 0);
  CliRun run = Cli({"saved", "import", file});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.out, "added 2, skipped 0 duplicates, refused 0 lines\n");
  EXPECT_EQ(Cli({"saved", "list", "--json"}).out, before);

  // Again, with a byte-order mark, names as "couriers" prints them, and lines
  // that cannot be saved.
  std::ofstream(home.path() / "more.csv", std::ios::binary)
      << "\xEF\xBB\xBF" "number,courier,remark\n1001," << U8(u8"天天*") << ",plain\n"
      << "2002,ems,new\n,EMS,no number\n3003,nobody,x\n4004\n";
  run = Cli({"saved", "import", (home.path() / "more.csv").string()});
  EXPECT_EQ(run.code, 1);
  EXPECT_EQ(run.out, "added 1, skipped 1 duplicates, refused 3 lines\n");
  const std::string more = (home.path() / "more.csv").string();
  EXPECT_EQ(run.err, more + ":4: no number\n" + more + ":5: unknown courier: nobody\n" + more +
                         ":6: expected number,courier,remark\n");
  EXPECT_EQ(nlohmann::json::parse(Cli({"saved", "list", "--json"}).out).at("rows").size(), 3u);

  std::ofstream(home.path() / "bad.csv") << "numero,courier\n1,EMS\n";
  run = Cli({"saved", "import", (home.path() / "bad.csv").string()});
  EXPECT_EQ(run.code, 1);
  EXPECT_NE(run.err.find("the first line must be number,courier,remark"), std::string::npos);
}

TEST_F(CliEndToEnd, QuerySavedAsksEachRowsCourier) {
  ASSERT_EQ(Cli({"saved", "add", "1001", U8(u8"天天")}).code, 0);
  ASSERT_EQ(Cli({"saved", "add", "1002", U8(u8"汇通")}).code, 0);
  const CliRun run = Cli({"query", "--saved", "all"});
  ASSERT_EQ(run.code, 0) << run.err;
  ASSERT_EQ(To("/webquery/query.asp").size(), 1u);
  EXPECT_EQ(To("/webquery/query.asp")[0].query, "wen=1001");
  ASSERT_EQ(To("/track.do").size(), 1u);
  EXPECT_EQ(To("/track.do")[0].query, "inputNumber=1002");
  EXPECT_EQ(run.out.rfind(U8(u8"天天: result page: "), 0), 0u) << run.out;
  EXPECT_NE(run.out.find(U8(u8"\n汇通: result page: ")), std::string::npos) << run.out;

  server.ClearRequests();
  EXPECT_EQ(Cli({"query", "--saved", "1"}).code, 0);
  EXPECT_TRUE(To("/webquery/query.asp").empty());
  EXPECT_EQ(To("/track.do").size(), 1u);
}

TEST_F(CliEndToEnd, GuessListsTheCouriersANumberFits) {
  const struct {
    const char* number;
    std::string first;  // as "couriers" lists it
    std::vector<int> includes;
  } cases[] = {
      {"EA123456789CN", "15\tEMS\n", {18, 23}},
      {"ea123456789cn", "15\tEMS\n", {}},
      {"RR123456789DE", "15\tEMS\n", {}},
      {"GE123456789WW", "17\tTNT\n", {15}},
      {"1234567890", "16\tDHL\n", {5, 14}},
      {"123456789012", U8(u8"0\t中通*\n"), {2, 1, 6, 21}},
      {"1234567890123", U8(u8"10\t韵达\n"), {}},
      {"123456789012345", U8(u8"21\t联邦国际\n"), {22}},
      {"JJD0099999999", "16\tDHL\n", {}},
  };
  for (const auto& c : cases) {
    const CliRun run = Cli({"couriers", "--guess", c.number});
    EXPECT_EQ(run.code, 0) << c.number;
    EXPECT_EQ(run.out.substr(0, c.first.size()), c.first) << c.number << ":\n" << run.out;
    const auto json = nlohmann::json::parse(Cli({"couriers", "--guess", c.number, "--json"}).out);
    for (const int courier : c.includes) {
      EXPECT_TRUE(std::any_of(json.begin(), json.end(), [&](const auto& e) { return e.at("index") == courier; }))
          << c.number << " should list " << courier;
    }
  }
  const CliRun none = Cli({"couriers", "--guess", "hello"});
  EXPECT_EQ(none.code, 1);
  EXPECT_EQ(none.out, "");

  // query --guess queries the first candidate alone.
  const CliRun run = Cli({"query", "--guess", "1234567890123"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err, U8(u8"guessed: 韵达\n"));
  EXPECT_EQ(To("/yd.asp").size(), 1u);
}

TEST_F(CliEndToEnd, CommandLineConventions) {
  const struct {
    std::vector<std::string> args;
    int code;
    std::string outStart;
  } cases[] = {
      {{"--version"}, 0, "tarvolin-cli 0.95\n"},
      {{"-h"}, 0, "Usage: tarvolin-cli"},
      {{"help"}, 0, "Usage: tarvolin-cli"},
      {{"query", "--help"}, 0, "Usage:\n  query "},
      {{"saved", "add", "-h"}, 0, "Usage:\n  saved list"},
      {{"help", "couriers"}, 0, "  couriers [--json]"},
  };
  for (const auto& c : cases) {
    const CliRun run = Cli(c.args);
    EXPECT_EQ(run.code, c.code) << c.args[0];
    EXPECT_EQ(run.out.substr(0, c.outStart.size()), c.outStart) << run.out;
  }
  // The usage names the exit codes.
  EXPECT_NE(Cli({"--help"}).out.find("Exit status: 0 when every ticked courier answered"), std::string::npos);
  const CliRun bare = Cli({});
  EXPECT_EQ(bare.code, 2);
  EXPECT_EQ(bare.err.rfind("Usage: tarvolin-cli", 0), 0u);
}

TEST_F(CliEndToEnd, NumbersFromStandardInputOrAFileLoseTheirByteOrderMark) {
  std::istringstream in("\xEF\xBB\xBF" "1001\r\n1002\n");
  CliRun run = Cli({"query", "--courier", "1", "-"}, [&](cli::CliIo& io) { io.in = &in; });
  ASSERT_EQ(run.code, 0) << run.err;
  const auto file = home.path() / "numbers.txt";
  std::ofstream(file) << "\xEF\xBB\xBF" "1001\n1002\n";
  run = Cli({"query", "--courier", "1", "--file", file.string()});
  ASSERT_EQ(run.code, 0) << run.err;
  const auto sent = To("/webquery/query.asp");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].query, "wen=1001%0D%0A1002");
  EXPECT_EQ(sent[1].query, "wen=1001%0D%0A1002");
}

TEST_F(CliEndToEnd, NoControlByteOfASavedRecordReachesTheTerminal) {
  ASSERT_EQ(Cli({"saved", "add", "1\x1b[2J", "EMS", "a\x1b]0;x\x07z\tq"}).code, 0);
  const CliRun run = Cli({"saved", "list"});
  EXPECT_EQ(run.out, U8(u8"row\t单号\t公司\t备注\n0\t1 [2J\tEMS\ta ]0;x z q\n"));
}

// The program under a GBK locale, built for the test into a directory of
// its own: arguments are read and output written in GBK.
TEST_F(CliEndToEnd, AGbkTerminalGetsGbk) {
  TV_LINUX_ONLY("a GBK locale (the Windows build takes the console code page)");
  const std::string locales = (home.path() / "locales").string();
  const std::string make = "localedef -i zh_CN -f GBK " + locales + "/zh_CN.GBK 2>&1";
  std::filesystem::create_directory(locales);
  ASSERT_EQ(std::system(make.c_str()), 0) << "localedef (Debian package locales) is needed: " << make;
  auto run = [&](const std::string& locale, const std::string& args) {
    const std::string command = "LOCPATH=" + locales + " LC_ALL=" + locale + " " + TV_CLI_PROGRAM + " " + args +
                                " 2>&1 </dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string out;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    ::pclose(pipe);
    return out;
  };
  // This source's plain literals are GBK.
  EXPECT_EQ(Lines(run("zh_CN.GBK", "couriers")).at(0), "0\t中通*");
  EXPECT_EQ(run("zh_CN.GBK", "saved add 1001 顺丰* 礼物"),
            "[添加成功] 添加成功！\nrow\t单号\t公司\t备注\n0\t1001\t顺丰\t礼物\n");
  EXPECT_EQ(run("zh_CN.GBK", "saved list"), "row\t单号\t公司\t备注\n0\t1001\t顺丰\t礼物\n");
  EXPECT_EQ(run("C.UTF-8", "saved list"), U8(u8"row\t单号\t公司\t备注\n0\t1001\t顺丰\t礼物\n"));
}
}  // namespace
}  // namespace tv
