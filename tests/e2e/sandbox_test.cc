// The courier sandbox over loopback, driven with raw sockets so that every
// byte on the wire is the test's own. The markers below are written out
// here as the couriers' pages carry them, independently of the sandbox's
// page templates; Chinese expected texts are u8 literals converted at run
// time, not by the compiler that also builds the templates.
#include "sandbox/sandbox.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "text/text.h"

namespace tv::sandbox {
namespace {

// Copies the bytes of a u8 literal into a std::string unchanged, so the expected UTF-8 text is
// built at run time.
std::string Utf8(std::u8string_view s) { return std::string(s.begin(), s.end()); }
// Converts the UTF-8 text with Utf8ToAnsi; its result is what the tests look for in pages whose
// Content-Type says charset=gbk.
std::string Gbk(std::u8string_view s) { return Utf8ToAnsi(Utf8(s)); }
std::string Spaces(int n) { return std::string(n, ' '); }

// What the program cuts from a page: the text between the first start marker
// and the first end marker, both found from the beginning with ASCII case
// ignored; nothing when either is missing or the end comes first.
std::optional<std::string> Between(const std::string& page, const std::string& start,
                                   const std::string& end) {
  // Lowering only the ASCII letters keeps every byte at its offset, so positions found in the
  // lowered copy also index the original page, and the piece returned keeps the page's own case.
  const std::string lower = LowerAscii(page);
  const auto from = lower.find(LowerAscii(start));
  const auto to = lower.find(LowerAscii(end));
  // An end marker that starts before the start marker has ended gives nothing. With the start at
  // 10, a start marker of 3 bytes and the end at 11, 11 < 13 fails. An end at exactly 13 gives an
  // empty piece, not nothing. Both searches run from the page's beginning, so an end marker that
  // also occurs earlier in the page makes the cut fail.
  if (from == std::string::npos || to == std::string::npos || to < from + start.size())
    return std::nullopt;
  return page.substr(from + start.size(), to - from - start.size());
}

// An answer split into its parts; status stays 0 and headers stay empty when the answer has no
// blank line ending its head.
struct Reply {
  int status = 0;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;

  // Matches names with case ignored and returns the first match. An absent header and an empty one
  // both give "".
  std::string Header(std::string_view name) const {
    for (const auto& [key, value] : headers)
      if (EqualsIgnoreCase(key, name)) return value;
    return {};
  }
};

// Sends `request` as it is and reads the answer up to the close.
Reply Exchange(int port, const std::string& request) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // MSG_NOSIGNAL makes a peer that has gone away show as a failed send instead of a SIGPIPE that
  // would end the test process.
  EXPECT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(request.size()));
  std::string answer;
  char buffer[4096];
  // Reads until recv returns 0 or an error, so this only returns once the server closes the
  // connection; every exchange uses a fresh connection.
  for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;) answer.append(buffer, n);
  ::close(fd);

  Reply reply;
  const auto headEnd = answer.find("\r\n\r\n");
  // With no blank line after the head nothing is parsed, and the caller sees status 0.
  if (headEnd == std::string::npos) return reply;
  const std::vector<Text> lines = SplitCrLf(answer.substr(0, headEnd));
  // The status is the number after the first space of the status line: "HTTP/1.1 200 OK" leaves
  // "200 OK", which atoi reads as 200.
  reply.status = std::atoi(lines.front().substr(lines.front().find(' ') + 1).c_str());
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const auto colon = lines[i].find(':');
    // The name is the text before the first colon and the value is the trimmed rest, so "X-A:  b "
    // gives ("X-A", "b").
    reply.headers.emplace_back(lines[i].substr(0, colon), Trim(lines[i].substr(colon + 1)));
  }
  // The body is everything after the blank line, read to the close rather than to Content-Length.
  reply.body = answer.substr(headEnd + 4);
  // Each answer must announce exactly the number of body bytes that arrived before the close.
  EXPECT_EQ(reply.Header("Content-Length"), std::to_string(reply.body.size()));
  return reply;
}

// A client that keeps the sandbox's session cookie, as a browser would.
class Client {
 public:
  // Each Send opens a new connection; only the session value carries over from one request to the
  // next.
  explicit Client(int port) : port_(port) {}

  // A GET has no extra headers and no body, hence no Content-Length.
  Reply Get(const std::string& target) { return Send("GET " + target, "", ""); }
  // The Content-Length sent always equals the body's byte count, so the sandbox can read the form
  // in full.
  Reply Post(const std::string& target, const std::string& body) {
    return Send("POST " + target,
                "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                    std::to_string(body.size()) + "\r\n",
                body);
  }
  // The EMS form request: "post" in lower case, no body, no Content-Length.
  Reply LowerCasePost(const std::string& target) { return Send("post " + target, "", ""); }

  // Replaced whenever an answer sets SBSESSION, and kept when later answers set no cookie.
  std::string session;  // the cookie's value, "" until the sandbox sets one

 private:
  Reply Send(const std::string& methodAndTarget, const std::string& headers, const std::string& body) {
    // Host is always sent, and the caller's headers follow it; the Cookie header comes only once a
    // session is known.
    std::string request = methodAndTarget + " HTTP/1.1\r\nHost: 127.0.0.1\r\n" + headers;
    if (!session.empty()) request += "Cookie: SBSESSION=" + session + "\r\n";
    // The empty line ends the head; the body follows it as raw bytes.
    Reply reply = Exchange(port_, request + "\r\n" + body);
    const std::string cookie = reply.Header("Set-Cookie");
    // Takes the value between "SBSESSION=" (10 bytes) and the first ';': "SBSESSION=2; Path=/"
    // gives "2". Without a ';' the rest of the header is taken. Other cookies are ignored.
    if (cookie.starts_with("SBSESSION=")) session = cookie.substr(10, cookie.find(';') - 10);
    return reply;
  }

  int port_;
};

// Each test gets a sandbox of its own that is already serving, so sessions, codes and the request
// log start fresh in every test.
class SandboxTest : public ::testing::Test {
 protected:
  // Start has returned a positive port when serving; a failed start gives -1, as
  // ServesOnLoopbackUntilStopped shows.
  void SetUp() override { ASSERT_GT(port, 0); }

  Sandbox sandbox;
  // Declared after sandbox, so the sandbox is built before Start is called on it.
  int port = sandbox.Start();
};

// ---------------------------------------------------------------- pages

struct TrackingCase {
  // The courier's name, kept out of the traces because it is not ASCII.
  const char* courier;
  std::string imagePath;  // fetched first; "{code}" in the request is its code
  std::string target;
  std::string body;       // empty: GET
  // Whether the page is UTF-8 rather than GBK, which sets both the bytes of its 时间 column and its
  // Content-Type.
  bool utf8;
  std::string startMarker, endMarker;  // empty: the whole page is shown
  std::string number;     // as it must appear in the table
};

// One case for each of the twelve tracking pages the program cuts. Numbers in a body or query are
// split by line breaks, some written as %0D%0A and some sent raw, and number names the one the
// table must hold.
std::vector<TrackingCase> TrackingCases() {
  const std::string zhongtongStart =
      "<table id=\"ctl00_ContentPlaceHolder1_DataListBill\" cellspacing=\"0\" border=\"0\" "
      "style=\"background-color:White;width:480px;border-collapse:collapse;\">";
  return {
      {"中通", "", "/bill.aspx", "ID=ZT1001%0D%0AZT1002&Submit4=%CC%E1%BD%BB", false, zhongtongStart,
       "</div>\r\n" + Spaces(28) + "\r\n" + Spaces(24) + "</td>\r\n\t</tr>\r\n</table>", "ZT1002"},
      {"天天", "", "/webquery/query.asp?wen=TT01%0D%0ATT02", "", false, "</style>\r\n</head >",
       "<p align=\"center\">", "TT02"},
      {"申通", "/stocode.php", "/sto-express.php",
       "wen=ST01\r\nST02&code={code}&Submit2=%C9%EA%CD%A8%B2%E9%D1%AF", false,
       Gbk(u8"<input type=\"submit\" name=\"Submit2\" value=\"申通查询\">"),
       Gbk(u8"<td class=\"tdc\">查询注意事项："), "ST02"},
      {"汇通", "", "/track.do?inputNumber=HT01", "", false,
       Spaces(14) + "<tr>\r\n" + Spaces(16) + "<td width=\"61\" ></td>\r\n" + Spaces(16) +
           "<td colspan=\"3\" align=\"center\">\r\n" + Spaces(16) +
           "<table width=\"96%\" cellpadding=\"0\" cellspacing=\"0\">",
       Spaces(16) + "<tr>\r\n" + Spaces(16) + "<td width=\"61\" ></td>\r\n" + Spaces(16) +
           "<td colspan=\"3\" align=\"center\" >",
       "HT01"},
      {"中诚", "", "/express_oa/ui/trackpod_cces/frmtrackpod_cces.aspx", "jobno=ZC01%0D%0AZC%B0%A1",
       true,
       Spaces(12) + "</tr>\r\n" + Spaces(12) + "<tr style=\"font-family: Times New Roman\">\r\n" +
           Spaces(16) + "<td>",
       Spaces(4) + "</div>\r\n" + Spaces(4) + "</form>", Utf8(u8"ZC啊")},
      {"中铁", "", "/jsp/hwcx/cxh.jsp", "ColumnID=33&QueryNO=ZTK01\r\nZTK02", false, "", "", "ZTK02"},
      {"飞康达", "", "/query/query.asp?wen=FKD01", "", false, "", "", "FKD01"},
      {"韵达", "", "/yd.asp?No=YD01", "", false,
       Gbk(u8"<span class=\"tdc\"><font color=\"#ff0000\">如出现乱码请过30分钟再查询，或使用<a "
           u8"href=\"yd2.asp\">备用查询页</a></font></span>"),
       "<tr>\r\n" + Spaces(4) + "<td class=\"tdc\">", "YD01"},
      {"速尔", "", "/query/trackquery.asp?BillCode=SE01%0D%0ASE02", "", false,
       Spaces(2) +
           "<area shape=\"rect\" coords=\"15,8,267,70\" href=\"http://www.sure56.com/index.htm\" "
           "/>\r\n</map>",
       Spaces(6) + Gbk(u8"<!-------查货单跟踪记录----------->") + "\r\n" + Spaces(6) + "\r\n" +
           Spaces(6) + "<br>",
       "SE02"},
      {"宅急送", "", "/zjs.asp?no=ZJS01%0D%0AZJS02", "", false,
       Gbk(u8"<span class=\"tdc\">〖如查询不了请过2小时再查询〗</span>"),
       "<script type=\"text/javascript\">", "ZJS02"},
      {"圆通", "/link/CreateValidCode.aspx",
       "/service/pl_sql.aspx?NumberText=YT01%2FYT02&CodeText={code}&loginvip.x=53&loginvip.y=7", "",
       false, "<head id=\"Head1\">",
       "\t\t\t" + Spaces(6) + "</div>\r\n" + Spaces(12) +
           "<table  cellpadding=\"0\" cellspacing=\"0\" border=\"0\" align=\"center\" "
           "style=\"background:url(../image/news_image/bg5.gif) repeat-y; width:804px;\">\r\n" +
           Spaces(9) + "\r\n" + Spaces(12) + "\r\n" + Spaces(13) + "<tr>",
       "YT02"},
      {"顺丰", "/Countersign.aspx?CountersignName=CustomerRigester",
       "/tabid/521/Default.aspx?TrackList=SF01%0D%0ASF02&code={code}", "", true,
       Spaces(8) + "</td>\r\n" + Spaces(4) + "</tr>\r\n</table>",
       "<table width=\"550\" border=\"0\" align=\"center\" cellpadding=\"0\" cellspacing=\"0\">\r\n" +
           Spaces(4) + "<tbody>\r\n" + Spaces(8) + "<tr>",
       "SF02"},
  };
}

// Replaces only the first "{code}"; an empty code simply removes the placeholder.
std::string WithCode(std::string text, const std::string& code) {
  if (const auto at = text.find("{code}"); at != std::string::npos) text.replace(at, 6, code);
  return text;
}

// Codes are kept per path without its query, so "/Countersign.aspx?CountersignName=..." is looked
// up as "/Countersign.aspx".
std::string PathOf(const std::string& target) { return target.substr(0, target.find('?')); }

TEST_F(SandboxTest, TrackingPagesCarryTheMarkersAroundATableOfTheNumbers) {
  for (const TrackingCase& c : TrackingCases()) {
    SCOPED_TRACE(c.target);  // ASCII, unlike the courier's name
    Client client(port);
    std::string code;
    // Fetching the image first gives the client its session and the sandbox a code for that
    // session and path.
    if (!c.imagePath.empty()) {
      client.Get(c.imagePath);
      code = sandbox.CodeFor(client.session, PathOf(c.imagePath));
    }
    const std::string target = WithCode(c.target, code);
    // Cases with an empty body are queried with GET; the others post their body as a form, with
    // the code filled in.
    const Reply reply = c.body.empty() ? client.Get(target) : client.Post(target, WithCode(c.body, code));
    ASSERT_EQ(reply.status, 200);

    // Every table has a 时间 (time) column: its bytes show the page's encoding.
    const std::string time = c.utf8 ? Utf8(u8"时间") : Gbk(u8"时间");
    // The same word is searched as UTF-8 or as GBK bytes, so finding it shows the body's encoding
    // matches its declared charset.
    EXPECT_NE(reply.body.find(time), std::string::npos);
    // Lowered before comparing, so only the charset's name matters here, not its case.
    EXPECT_EQ(LowerAscii(reply.Header("Content-Type")),
              c.utf8 ? "text/html; charset=utf-8" : "text/html; charset=gbk");

    // Pages without markers are shown whole, so it is enough that the number sits in a table cell.
    if (c.startMarker.empty()) {
      EXPECT_NE(reply.body.find("<td>" + c.number + "</td>"), std::string::npos);
      continue;
    }
    // Cut exactly as the program cuts, so a marker that drifted by one byte would fail here.
    const std::optional<std::string> piece = Between(reply.body, c.startMarker, c.endMarker);
    ASSERT_TRUE(piece.has_value());
    EXPECT_NE(piece->find(c.number), std::string::npos) << *piece;
  }
}

// Numbers that begin with 0 are unknown to this courier's page; an empty list is unknown too.
TEST_F(SandboxTest, ZhongtongHasNoRecordForNumbersStartingWithZero) {
  const std::string noRecord = Gbk(u8"无此运单跟踪记录");
  const std::string table = "<table id=\"ctl00_ContentPlaceHolder1_DataListBill\"";
  const struct {
    std::string ids;
    bool found;
  } cases[] = {
      {"0123", false},
      {"0123%0D%0A0456", false},
      {"", false},
      {"0123%0D%0A456", true},  // one known number is enough for the table
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ids);
    const Reply reply = Client(port).Post("/bill.aspx", "ID=" + c.ids + "&Submit4=%CC%E1%BD%BB");
    // found means the table is shown and the no-record text is absent; the two always go together
    // here.
    EXPECT_EQ(reply.body.find(noRecord) == std::string::npos, c.found);
    EXPECT_EQ(reply.body.find(table) != std::string::npos, c.found);
    // A number beginning with 0 is never echoed, even when another number in the same query is
    // found.
    EXPECT_EQ(reply.body.find("0123"), std::string::npos);
  }
}

// A query of several hundred numbers posts a form far larger than 8 KB; a
// courier's site takes it, and so does the sandbox, up to 1 MB.
TEST_F(SandboxTest, FormBodiesAreTakenUpToOneMegabyte) {
  std::string ids;
  // Each entry is 14 bytes ("ZT" + 6 digits + "%0D%0A"), so 2000 of them make 28000 bytes, well
  // beyond 8 KB.
  for (int i = 0; i < 2000; ++i) ids += "ZT" + std::to_string(100000 + i) + "%0D%0A";
  ids += "ZT1002";
  const Reply many = Client(port).Post("/bill.aspx", "ID=" + ids + "&Submit4=%CC%E1%BD%BB");
  EXPECT_EQ(many.status, 200);
  EXPECT_NE(many.body.find("ZT1002"), std::string::npos);

  const std::string filler = "&Submit4=%CC%E1%BD%BB&x=";
  // 9 is the size of "ID=ZT1002"; the padding brings the body to exactly 1048576 bytes.
  const std::string atLimit = "ID=ZT1002" + filler + std::string(1048576 - 9 - filler.size(), 'x');
  ASSERT_EQ(atLimit.size(), 1048576u);
  const Reply whole = Client(port).Post("/bill.aspx", atLimit);
  EXPECT_EQ(whole.status, 200);
  EXPECT_NE(whole.body.find("ZT1002"), std::string::npos);
  // A single byte over the limit is refused with 413.
  EXPECT_EQ(Client(port).Post("/bill.aspx", atLimit + "x").status, 413);
}

// Landing pages that take a number in their query answer with a GBK table showing it.
TEST_F(SandboxTest, LandingPagesShowTheNumberFromTheirQuery) {
  const struct {
    const char* target;
    const char* number;
  } cases[] = {
      {"/Tracking/Detail?ascend_header=1&totalPieceNum=&clienttype=dotcomreg&cntry_code=cn"
       "&tracknumber_list=FI01&language=sim&trackNum=FI01",
       "FI01"},
      {"/app/track?method=query&language=zh&region=CN&tn=FD01", "FD01"},
      {"/query.asp?wen=YF01%0D%0AYF02&Submit=%ACd%B8%DF", "YF02"},
      {"/EasWeb/show1.jsp?id=KJ01", "KJ01"},
      {"/tracker/trackandtracequerybycons.do?conNos=TNT01", "TNT01"},
      {"/publish/cn/zh/eshipping/track.high.html?pageToInclude=RESULTS&AWB=DHL01&type=fasttrack",
       "DHL01"},
      {"/Search/ReadPage.aspx?id=XC01", "XC01"},
      {"/online/Tracking_result.aspx?catid=41|133&bill=DB01", "DB01"},
      {"/ws-goods.do?dispatch=list&pageType=02&subType=0&sn=XB01", "XB01"},
      {"/hml/customer/orderinfo1.jsp?origin=&outorderid=GD01", "GD01"},
      {"/webclient/query/vipQueryFlow.do?id=ZY01", "ZY01"},
      // The number is the user's text: it must stay text in the page.
      {"/EasWeb/show1.jsp?id=%3Cb%3E%26", "&lt;b&gt;&amp;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const Reply reply = Client(port).Get(c.target);
    EXPECT_EQ(reply.status, 200);
    // Compared as sent here, so these pages must spell the charset "GBK" in upper case.
    EXPECT_EQ(reply.Header("Content-Type"), "text/html; charset=GBK");
    // The last case decodes to "<b>&", which must come back as entities and not as markup.
    EXPECT_NE(reply.body.find(std::string("<td>") + c.number + "</td>"), std::string::npos);
  }
}

TEST_F(SandboxTest, MakersSiteServesWelcomeTextVersionFileAndHomePage) {
  Client client(port);
  // The welcome text is GBK, like the maker's other pages.
  const Reply welcome = client.Get("/updata/welcome.txt");
  EXPECT_EQ(welcome.status, 200);
  EXPECT_NE(welcome.body.find(Gbk(u8"欢迎使用")), std::string::npos);

  // The version file holds the version and a CRLF, "0.95" unless the options say otherwise.
  EXPECT_EQ(client.Get("/updata/updata.txt").body, "0.95\r\n");
  EXPECT_EQ(client.Get("/").status, 200);

  // A second sandbox can run beside the first on another port, with its own latest version.
  Sandbox newer(Options{.latestVersion = "0.96"});
  const int newerPort = newer.Start();
  ASSERT_GT(newerPort, 0);
  EXPECT_EQ(Client(newerPort).Get("/updata/updata.txt").body, "0.96\r\n");
}

TEST_F(SandboxTest, UnknownPathsGet404) {
  Client client(port);
  // Paths are matched whole: a trailing slash, a missing query parameter, or the EMS action
  // without its reqCode all give 404.
  EXPECT_EQ(client.Get("/nowhere").status, 404);
  EXPECT_EQ(client.Get("/Countersign.aspx").status, 404);  // without its CountersignName
  EXPECT_EQ(client.Get("/qcgzOutQueryAction.do").status, 404);
  EXPECT_EQ(client.Get("/updata/updata.txt/").status, 404);
}

// ---------------------------------------------------------------- sessions and codes

TEST_F(SandboxTest, SessionCookieIsGivenToEachNewClientNumberedFromOne) {
  Client first(port);
  // The first request of a new client gets a cookie even when its path is unknown.
  EXPECT_EQ(first.Get("/nowhere").Header("Set-Cookie"), "SBSESSION=1; Path=/");
  // A request that carries the cookie is not given a new one.
  EXPECT_EQ(first.Get("/").Header("Set-Cookie"), "");  // it sends the cookie now
  Client second(port);
  // Session numbers count up per sandbox, starting at 1.
  EXPECT_EQ(second.Get("/").Header("Set-Cookie"), "SBSESSION=2; Path=/");
}

// A decoded picture; rows[y][x] is the grey value at column x of row y.
struct Picture {
  int width = 0, height = 0;
  std::vector<std::string> rows;  // one grey byte per pixel
};

// Reads four bytes as an unsigned number, most significant first: bytes 00 00 00 3C give 60.
std::uint32_t BigEndian(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Decodes an 8-bit grey PNG without filters, checking every chunk's CRC.
std::optional<Picture> DecodeGreyPng(const std::string& png) {
  // Anything not starting with the eight-byte PNG signature is refused.
  if (png.compare(0, 8, "\x89PNG\r\n\x1A\n") != 0) return std::nullopt;
  Picture picture;
  std::string packed;
  // Each chunk is a 4-byte length, a 4-byte type, its data and a 4-byte CRC, so it takes 12 +
  // length bytes.
  for (std::size_t at = 8; at + 12 <= png.size();) {
    const std::uint32_t length = BigEndian(png, at);
    // A chunk that runs past the end of the file is refused rather than read short.
    if (at + 12 + length > png.size()) return std::nullopt;
    const std::string type = png.substr(at + 4, 4);
    const std::string data = png.substr(at + 8, length);
    // The CRC covers the type and the data, not the length, as PNG defines it.
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + at + 4), length + 4);
    if (crc != BigEndian(png, at + 8 + length)) return std::nullopt;
    if (type == "IHDR") {
      picture.width = static_cast<int>(BigEndian(data, 0));
      picture.height = static_cast<int>(BigEndian(data, 4));
      // The five bytes after width and height must be bit depth 8, colour type 0 (grey) and
      // compression, filter and interlace method 0.
      if (data.substr(8) != std::string{8, 0, 0, 0, 0}) return std::nullopt;
    }
    // Data of every IDAT chunk is joined in order; every other chunk is only CRC-checked.
    if (type == "IDAT") packed += data;
    at += 12 + length;
  }
  // Each row is a filter byte followed by one byte per pixel: 22 rows of 60 pixels take 22 × 61 =
  // 1342 bytes.
  std::string raw(static_cast<std::size_t>(picture.height) * (picture.width + 1), '\0');
  uLongf size = raw.size();
  // The data must inflate to exactly the expected size; fewer or more bytes mean a wrong image.
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &size,
                 reinterpret_cast<const Bytef*>(packed.data()), packed.size()) != Z_OK ||
      size != raw.size())
    return std::nullopt;
  for (int y = 0; y < picture.height; ++y) {
    const std::string line = raw.substr(y * (picture.width + 1), picture.width + 1);
    // Only filter 0 (none) is accepted, so each row's bytes are the pixels themselves.
    if (line[0] != 0) return std::nullopt;
    picture.rows.push_back(line.substr(1));
  }
  return picture;
}

TEST_F(SandboxTest, FirstCodeImageIsAPngThatShowsItsCode) {
  Client client(port);
  const Reply reply = client.Get("/stocode.php");
  EXPECT_EQ(reply.Header("Content-Type"), "image/png");
  // A fresh sandbox's first code is fixed, so the pixels drawn from it can be compared.
  ASSERT_EQ(sandbox.CodeFor(client.session, "/stocode.php"), "2190");

  const std::optional<Picture> picture = DecodeGreyPng(reply.body);
  ASSERT_TRUE(picture.has_value());
  ASSERT_EQ(picture->width, 60);
  ASSERT_EQ(picture->height, 22);
  // Every second pixel of every second row; '#' is dark.
  const char* expected[] = {
      "..............................",
      "..............................",
      "...###.....#.....###....###...",
      "..#...#...##....#...#..#...#..",
      "......#....#....#...#..#..##..",
      ".....#.....#.....####..#.#.#..",
      "....#......#........#..##..#..",
      "...#.......#.......#...#...#..",
      "..#####...###....##.....###...",
      "..............................",
      "..............................",
  };
  // Samples the 60×22 image at even rows and columns, 11 rows of 30; a grey value below 0x80
  // counts as dark.
  for (int y = 0; y < 11; ++y) {
    std::string row;
    for (int x = 0; x < 30; ++x)
      row += static_cast<unsigned char>(picture->rows[2 * y][2 * x]) < 0x80 ? '#' : '.';
    EXPECT_EQ(row, expected[y]) << "row " << y;
  }
}

TEST_F(SandboxTest, EveryCodeImageGivesItsSessionAFreshFourDigitCode) {
  // Four images, each fetched twice, must give eight codes, none equal to another.
  const char* images[] = {"/stocode.php", "/link/CreateValidCode.aspx",
                          "/Countersign.aspx?CountersignName=CustomerRigester",
                          "/servlet/ImageCaptchaServlet"};
  Client client(port);
  std::vector<std::string> seen;
  for (const char* image : images) {
    SCOPED_TRACE(image);
    for (int fetch = 0; fetch < 2; ++fetch) {
      const Reply reply = client.Get(image);
      EXPECT_EQ(reply.status, 200);
      EXPECT_TRUE(DecodeGreyPng(reply.body).has_value());
      // Codes are looked up by path without the query, which is what strips the Countersign
      // image's parameter.
      const std::string code = sandbox.CodeFor(client.session, PathOf(image));
      EXPECT_EQ(code.size(), 4u);
      EXPECT_EQ(code.find_first_not_of("0123456789"), std::string::npos) << code;
      // LatestCode follows the last image served by this sandbox, whatever its path or session.
      EXPECT_EQ(sandbox.LatestCode(), code);
      EXPECT_EQ(std::find(seen.begin(), seen.end(), code), seen.end()) << code;
      seen.push_back(code);
    }
  }
  // A path that never served an image, or an unknown session, has no code.
  EXPECT_EQ(sandbox.CodeFor(client.session, "/nowhere.php"), "");
  EXPECT_EQ(sandbox.CodeFor("no such session", "/stocode.php"), "");
}

TEST_F(SandboxTest, CodeCouriersRefuseAWrongOrUnseenCode) {
  // Only the couriers whose query needs an image code take part.
  for (const TrackingCase& c : TrackingCases()) {
    if (c.imagePath.empty()) continue;
    SCOPED_TRACE(c.target);  // ASCII, unlike the courier's name
    // The refusal is written in the page's own encoding.
    const std::string refused = c.utf8 ? Utf8(u8"验证码错误") : Gbk(u8"验证码错误");
    auto query = [&](Client& client, const std::string& code) {
      const std::string target = WithCode(c.target, code);
      return c.body.empty() ? client.Get(target) : client.Post(target, WithCode(c.body, code));
    };
    auto isRefused = [&](const Reply& reply) {
      const bool hasText = reply.body.find(refused) != std::string::npos;
      // A refused page never holds the marker pair, and a page without it is a refusal, so the
      // program would show no cut.
      EXPECT_EQ(hasText, !Between(reply.body, c.startMarker, c.endMarker).has_value());
      return hasText;
    };

    Client stranger(port);  // never fetched an image
    // LatestCode is a real code, but of another session, so a client that never fetched an image
    // is refused.
    EXPECT_TRUE(isRefused(query(stranger, sandbox.LatestCode())));

    Client client(port);
    client.Get(c.imagePath);
    const std::string first = sandbox.CodeFor(client.session, PathOf(c.imagePath));
    client.Get(c.imagePath);
    const std::string second = sandbox.CodeFor(client.session, PathOf(c.imagePath));
    // Fetching the image again replaces the session's code for that path, so the first one no
    // longer works.
    EXPECT_TRUE(isRefused(query(client, first)));  // replaced by the second image
    EXPECT_TRUE(isRefused(query(client, "")));

    Client other(port);  // the code of another courier's image
    other.Get("/servlet/ImageCaptchaServlet");
    // A code issued for another image path is not accepted by this courier.
    EXPECT_TRUE(isRefused(query(other, sandbox.CodeFor(other.session, "/servlet/ImageCaptchaServlet"))));

    EXPECT_FALSE(isRefused(query(client, second)));
    // Using a code does not use it up; only a new image of the same path replaces it.
    EXPECT_FALSE(isRefused(query(client, second)));  // a code stays good until the next image
  }
}

// ---------------------------------------------------------------- EMS

const std::string kEmsForm = "/qcgzOutQueryAction.do?reqCode=gotoSearch";

// The token is the value of the hidden myEmsbarCode field; the end marker pins the layout around
// it. A form without it gives "".
std::string TokenOf(const Reply& form) {
  return Between(form.body, "myEmsbarCode\" value=\"",
                 "\"/>\r\n" + Spaces(26) +
                     "<table width=\"400\" border=\"0\" align=\"center\" cellpadding=\"0\" "
                     "cellspacing=\"0\">\r\n" +
                     Spaces(28) + "<tr>\r\n" + Spaces(30) +
                     "<td width=\"29\" rowspan=\"2\" align=\"center\"></td>\r\n" + Spaces(30) +
                     "<td width=\"121\" align=\"left\" valign=\"top\" class=\"txt-main\">")
      .value_or("");
}

// The code's input name sits between the 输入验证码 row and the rest of its input tag; "" when the
// layout differs.
std::string CodeFieldOf(const Reply& form) {
  return Between(form.body,
                 "</td>\r\n" + Spaces(26) + "</tr>\r\n" + Spaces(26) + "<tr>\r\n" + Spaces(28) +
                     Gbk(u8"<td valign=\"top\" align=\"left\" height=\"3\"><span "
                         u8"class=\"txt-main\">输入验证码</span></td>") +
                     "\r\n" + Spaces(28) +
                     "<td width=\"160\" align=\"left\" valign=\"middle\"><input name=\"",
                 "\" type=\"text\" maxlength=\"5\" class=\"input1\" "
                 "style=\"width:43px;height:20px;top:-1px;\" /></td>\r\n" +
                     Spaces(28) + "<td width=\"88\" align=\"left\"></td>\r\n" + Spaces(26) + "</tr>")
      .value_or("");
}

// An empty field name sends the code as "&=code", under no name at all.
std::string EmsQuery(const std::string& token, const std::string& number, const std::string& field,
                     const std::string& code) {
  return "reqCode=browseBASE&myEmsbarCode=" + token + "&mailNum=" + number + "&" + field + "=" + code +
         "&optijiaot.x=15&optijiaot.y=10";
}

TEST_F(SandboxTest, EmsFormTokenChangesOnEveryFetchAndTheFieldNameStays) {
  Client client(port);
  // The form comes back both for the lower-case, bodiless post and for a plain GET.
  const Reply first = client.LowerCasePost(kEmsForm);
  const Reply second = client.Get(kEmsForm);
  ASSERT_EQ(first.status, 200);
  EXPECT_FALSE(TokenOf(first).empty());
  EXPECT_FALSE(TokenOf(second).empty());
  // Every fetch of the form gives a new token, while the code's field keeps the same name.
  EXPECT_NE(TokenOf(first), TokenOf(second));
  EXPECT_EQ(CodeFieldOf(first), "checkCode");
  EXPECT_EQ(CodeFieldOf(second), "checkCode");
}

TEST_F(SandboxTest, EmsFindsOnlyARightNumberWithTheLatestTokenAndCode) {
  Client client(port);
  const std::string oldToken = TokenOf(client.LowerCasePost(kEmsForm));
  // The second fetch makes the first token stale.
  const std::string token = TokenOf(client.LowerCasePost(kEmsForm));
  client.Get("/servlet/ImageCaptchaServlet");
  const std::string code = sandbox.CodeFor(client.session, "/servlet/ImageCaptchaServlet");
  const std::string found = Gbk(u8"您的邮件于");

  const struct {
    const char* what;
    std::string body;
  } misses[] = {
      {"old token", EmsQuery(oldToken, "EA123456789CN", "checkCode", code)},
      {"no token", EmsQuery("", "EA123456789CN", "checkCode", code)},
      {"wrong code", EmsQuery(token, "EA123456789CN", "checkCode", code == "0000" ? "1111" : "0000")},
      {"code under another name", EmsQuery(token, "EA123456789CN", "", code)},
      {"short number", EmsQuery(token, "EA12345678CN", "checkCode", code)},
      {"not E", EmsQuery(token, "RA123456789CN", "checkCode", code)},
      {"not CN", EmsQuery(token, "EA123456789US", "checkCode", code)},
  };
  for (const auto& miss : misses) {
    SCOPED_TRACE(miss.what);
    const Reply reply = client.Post("/qcgzOutQueryAction.do", miss.body);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body.find(found), std::string::npos);
  }
  Client stranger(port);  // right values, but not its session's
  // A token and code taken from one session find nothing when sent from another.
  EXPECT_EQ(stranger.Post("/qcgzOutQueryAction.do", EmsQuery(token, "EA123456789CN", "checkCode", code))
                .body.find(found),
            std::string::npos);

  const Reply hit =
      client.Post("/qcgzOutQueryAction.do", EmsQuery(token, "EA123456789CN", "checkCode", code));
  EXPECT_NE(hit.body.find(found), std::string::npos);
  // The found page's text sits between these markers, with the number and the found sentence in
  // it.
  const std::optional<std::string> piece = Between(
      hit.body,
      "<td height=\"500\" valign=\"top\" class=\"l-border\" align=\"center\"><br />\r\n" + Spaces(14) +
          "<br /><br />",
      "<br />\r\n" + Spaces(10) + "<form name=\"form1\"  method=\"post\" action=");
  ASSERT_TRUE(piece.has_value());
  EXPECT_NE(piece->find("EA123456789CN"), std::string::npos);
  EXPECT_NE(piece->find(found), std::string::npos);
}

// ---------------------------------------------------------------- the request log

TEST_F(SandboxTest, LogRecordsEachRequestAsReceived) {
  // Written raw to show the log keeps what was sent: a lower-case method, HTTP/1.0, header names
  // in their case and order, and non-UTF-8 body bytes.
  Exchange(port,
           "post /bill.aspx?a=1&b=%20 HTTP/1.0\r\nX-Zeta: last\r\nhost: here\r\nX-Alpha:  two words \r\n"
           "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n\r\nID=\xB0\xA1\r\n");
  // A request with no Host header is still served.
  EXPECT_EQ(Exchange(port, "GET /updata/updata.txt HTTP/1.1\r\n\r\n").body, "0.95\r\n");

  const std::vector<LoggedRequest> log = sandbox.Requests();
  // Entries come in the order the requests arrived, one per request.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].method, "post");
  EXPECT_EQ(log[0].path, "/bill.aspx");
  EXPECT_EQ(log[0].query, "a=1&b=%20");
  EXPECT_EQ(log[0].version, "HTTP/1.0");
  const std::vector<std::pair<std::string, std::string>> headers = {
      {"X-Zeta", "last"},
      {"host", "here"},
      {"X-Alpha", "two words"},
      {"Content-Type", "application/x-www-form-urlencoded"},
      {"Content-Length", "7"},
  };
  // Values are trimmed ("  two words " becomes "two words"), but names keep their case and their
  // order.
  EXPECT_EQ(log[0].headers, headers);
  // Looking up a header ignores the case of its name; an absent one gives "".
  EXPECT_EQ(log[0].Header("x-alpha"), "two words");
  EXPECT_EQ(log[0].Header("Cookie"), "");
  EXPECT_EQ(log[0].body, "ID=\xB0\xA1\r\n");

  EXPECT_EQ(log[1].method, "GET");
  EXPECT_EQ(log[1].path, "/updata/updata.txt");
  EXPECT_EQ(log[1].query, "");
  EXPECT_EQ(log[1].version, "HTTP/1.1");
  EXPECT_EQ(log[1].body, "");

  // Clearing empties the log; requests that come later are logged again.
  sandbox.ClearRequests();
  EXPECT_TRUE(sandbox.Requests().empty());
}

// ---------------------------------------------------------------- serving

TEST_F(SandboxTest, ServesOnLoopbackUntilStopped) {
  // The sandbox only listens on 127.0.0.1.
  EXPECT_EQ(sandbox.HostPort(), "127.0.0.1:" + std::to_string(port));

  Sandbox second;
  // A port already in use makes Start return -1 and leaves HostPort empty.
  EXPECT_EQ(second.Start(port), -1);  // the port is taken
  EXPECT_EQ(second.HostPort(), "");

  // Stopping releases the port and empties HostPort.
  sandbox.Stop();
  EXPECT_EQ(sandbox.HostPort(), "");
  // Once the first sandbox has released it, the same port can be taken by another.
  EXPECT_EQ(second.Start(port), port);
  EXPECT_EQ(Client(port).Get("/updata/updata.txt").status, 200);
}

// Starts the program with `arguments`; its standard output comes through `out`.
pid_t Spawn(std::vector<std::string> arguments, int& out) {
  // TV_SANDBOX_PROGRAM is placed in front as argv[0], which execv also runs.
  arguments.insert(arguments.begin(), TV_SANDBOX_PROGRAM);
  std::vector<char*> argv;
  // The pointers point into the by-value arguments, which live until execv has copied them.
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  int pipeEnds[2];
  // -1 on failure to create the pipe; callers check that the pid is positive.
  if (::pipe(pipeEnds) != 0) return -1;
  const pid_t pid = ::fork();
  // In the child only stdout is redirected; exit code 127 tells that execv itself failed.
  if (pid == 0) {
    ::dup2(pipeEnds[1], STDOUT_FILENO);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pipeEnds[1]);
  out = pipeEnds[0];
  return pid;
}

// Waits for the child; a child ended by a signal counts as -1, not as a code.
int ExitStatus(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(SandboxProgram, SaysWhereItListensAndStopsCleanlyOnSigterm) {
  int out = -1;
  const pid_t pid = Spawn({}, out);
  ASSERT_GT(pid, 0);
  std::string line;
  char c;
  while (::read(out, &c, 1) == 1 && c != '\n') line += c;
  ::close(out);
  const bool listening = line.starts_with("listening on 127.0.0.1:");
  EXPECT_TRUE(listening) << line;
  if (listening) {
    const int port = std::atoi(line.substr(line.rfind(':') + 1).c_str());
    EXPECT_EQ(Client(port).Get("/updata/updata.txt").body, "0.95\r\n");
  }

  ::kill(pid, SIGTERM);
  // Exit status 0 after SIGTERM means the program caught the signal and ended normally rather than
  // being killed by it.
  EXPECT_EQ(ExitStatus(pid), 0);
}

TEST(SandboxProgram, RefusesArgumentsItDoesNotKnow) {
  // A missing value, a port of 0 or over 65535, trailing non-digits and an unknown flag must all
  // be refused.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{"--port"}, {"--port", "0"}, {"--port", "70000"}, {"--port", "8x"}, {"-v"}}) {
    int out = -1;
    const pid_t pid = Spawn(arguments, out);
    ASSERT_GT(pid, 0);
    ::close(out);
    // Each refused argument list makes the program exit with status 2.
    EXPECT_EQ(ExitStatus(pid), 2) << arguments.back();
  }
}

}  // namespace
}  // namespace tv::sandbox
