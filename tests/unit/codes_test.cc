// Verification codes: the refresh button, the EMS form's token and code
// field name, and the EMS renewal at the end of a query run.
#include "query/codes.h"
#include "query/query_texts.h"

#include <gtest/gtest.h>

#include "app/main_window.h"
#include "query/query.h"
#include "query_test_support.h"

namespace tv {
namespace {

using test::Choose;
using test::Download;
using test::ExpectRequest;
using test::ReadFixture;
using test::SentRequest;
using test::ShownMessage;
using test::TestProgram;

const Text kEmsForm = "http://www.ems.com.cn/qcgzOutQueryAction.do?reqCode=gotoSearch";
const SentRequest kEmsImageRequest = test::Download("http://www.ems.com.cn/servlet/ImageCaptchaServlet");
const SentRequest kEmsFormRequest = test::FormRequest(kEmsForm);

// The images of the four couriers, told apart by their bytes.
void ServeImages(TestProgram& t) {
  t.http.Reply("http://www.yto.net.cn/link/CreateValidCode.aspx", "yto-image");
  t.http.Reply("http://www.sf-express.com/Countersign.aspx", "sf-image");
  t.http.Reply("http://www.ems.com.cn/servlet/ImageCaptchaServlet", "ems-image");
  t.http.Reply("http://track1.example.com/stocode.php", "sto-image");
  t.http.Reply(kEmsForm, ReadFixture("query/ems_form.htm"));
}

void ExpectRequests(const std::vector<SentRequest>& got, const std::vector<SentRequest>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) ExpectRequest(got[i], want[i]);
}

TEST(RefreshCodes, WithoutACodeCourierTellsAndStillEmptiesTheCodeBox) {
  TestProgram t;
  t.window.ticks[1] = true;
  t.window.code = "old";
  RefreshCodes(t.program.query);
  EXPECT_EQ(t.window.messages,
            (std::vector<ShownMessage>{{"请选择欲查询的快递公司！圆通、顺丰或者EMS？", "提示", 48}}));
  EXPECT_TRUE(t.http.sent.empty());
  EXPECT_EQ(t.window.focusMoves, std::vector<MainControl>{MainControl::Code});
  EXPECT_EQ(t.window.code, "");
}

TEST(RefreshCodes, FetchesEachTickedCourierInOrderAndKeepsTheLastImage) {
  TestProgram t;
  ServeImages(t);
  for (const int courier : {2, 5, 6, 15}) t.window.ticks[courier] = true;
  RefreshCodes(t.program.query);
  ExpectRequests(t.http.sent,
                 {Download("http://www.yto.net.cn/link/CreateValidCode.aspx"),
                  Download("http://www.sf-express.com/Countersign.aspx?CountersignName=CustomerRigester"),
                  kEmsImageRequest, kEmsFormRequest,
                  Download("http://track1.example.com/stocode.php")});
  EXPECT_EQ(t.window.picture, "sto-image");
  EXPECT_EQ(t.program.query.state.emsFormToken, "b3f1a9c2e7");
  EXPECT_TRUE(t.window.messages.empty());
  EXPECT_EQ(t.window.focusMoves, std::vector<MainControl>{MainControl::Code});
}

// 申通 passes the test although the message names only the other three.
TEST(RefreshCodes, YuantongAndShentongLeaveShentongsImage) {
  TestProgram t;
  ServeImages(t);
  t.window.ticks[2] = t.window.ticks[5] = true;
  RefreshCodes(t.program.query);
  EXPECT_EQ(t.http.sent.size(), 2u);
  EXPECT_EQ(t.window.pictureSets, 2);
  EXPECT_EQ(t.window.picture, "sto-image");
}

TEST(RefreshCodes, RenewsTheTokenButNotTheFieldName) {
  TestProgram t;
  ServeImages(t);
  t.program.query.state.emsCodeField = "startupField";
  t.program.query.state.emsCodeField = "startupField";
  t.window.ticks[15] = true;
  RefreshCodes(t.program.query);
  EXPECT_EQ(t.program.query.state.emsFormToken, "b3f1a9c2e7");
  EXPECT_EQ(t.program.query.state.emsCodeField, "startupField");
  EXPECT_EQ(t.program.query.state.emsCodeField, "startupField");
  EXPECT_EQ(t.window.picture, "ems-image");
}

TEST(RefreshEmsForm, AtStartUpCutsTokenAndFieldName) {
  TestProgram t;
  ServeImages(t);
  RefreshEmsForm(t.program.query, true);
  ExpectRequests(t.http.sent, {kEmsFormRequest});
  EXPECT_EQ(t.program.query.state.emsFormToken, "b3f1a9c2e7");
  EXPECT_EQ(t.program.query.state.emsCodeField, "checkCode");
  EXPECT_EQ(t.program.query.state.emsCodeField, "checkCode");
}

// A failed request gives the empty text, even when the page had come whole
// before the failure.
TEST(RefreshEmsForm, FormWithoutMarkersOrAFailedRequestGivesEmptyValues) {
  const HttpResult replies[] = {
      {"<html>维护中</html>"},
      {"", NetError::TimedOut},
      {ReadFixture("query/ems_form.htm"), NetError::BrokenOff},
  };
  for (const HttpResult& reply : replies) {
    TestProgram t;
    t.http.replies[kEmsForm] = reply;
    t.program.query.state.emsFormToken = "old";
    t.program.query.state.emsCodeField = "old";
    RefreshEmsForm(t.program.query, true);
    EXPECT_EQ(t.program.query.state.emsFormToken, "");
    EXPECT_EQ(t.program.query.state.emsCodeField, "");
  }
}

// The four markers, byte for byte, against a golden file written from the
// form page as documented: cutting the form fixture cannot see a marker that
// lost its first byte, as the shorter marker still finds the same place.
TEST(RefreshEmsForm, MarkersMatchTheGoldenFile) {
  const std::map<std::string, std::string> expected =
      test::ReadGoldenMarkers("query/ems_form_markers.txt");
  ASSERT_EQ(expected.size(), 4u);
  const texts::EmsFormMarkers& m = texts::EmsForm();
  EXPECT_EQ(m.tokenStart, expected.at("token start"));
  EXPECT_EQ(m.tokenEnd, expected.at("token end"));
  EXPECT_EQ(m.fieldStart, expected.at("field start"));
  EXPECT_EQ(m.fieldEnd, expected.at("field end"));
}

// The field name is cut at start-up only and survives the clear button; the
// token is read from its box at query time, so a cleared box sends none.
TEST(EmsQuery, SendsTheStartUpFieldNameAndTheTokenOfItsBox) {
  TestProgram t;
  ServeImages(t);
  RefreshEmsForm(t.program.query, true);
  ClearInputs(t.program);
  t.window.SetNumbers("EA1");
  t.window.code = "K9";
  RunQuery(t.program.query);
  ASSERT_GE(t.http.sent.size(), 2u);  // the start-up form, then the query
  EXPECT_EQ(t.http.sent[1].body,
            "reqCode=browseBASE&myEmsbarCode=&mailNum=EA1&checkCode=K9&optijiaot.x=15&optijiaot.y=10");
}

TEST(EmsRenewal, EndsEveryRunWithEmsTickedEvenARefusedOne) {
  TestProgram t;
  ServeImages(t);
  Choose(t, 15);
  t.window.code = "K9";
  RunQuery(t.program.query);  // empty numbers box
  EXPECT_EQ(t.window.messages, (std::vector<ShownMessage>{{"请输入快递单号！", "提示", 48}}));
  ExpectRequests(t.http.sent, {kEmsImageRequest, kEmsFormRequest});
  EXPECT_EQ(t.window.picture, "ems-image");
  EXPECT_EQ(t.program.query.state.emsFormToken, "b3f1a9c2e7");
  EXPECT_EQ(t.window.focusMoves, std::vector<MainControl>{MainControl::Code});
  EXPECT_EQ(t.window.code, "");
}

TEST(EmsRenewal, FollowsTheQueryAndKeepsTheFieldName) {
  TestProgram t;
  ServeImages(t);
  t.program.query.state.emsCodeField = "startupField";
  t.window.SetNumbers("EA1");
  t.window.code = "K9";
  RunQuery(t.program.query);
  ASSERT_EQ(t.http.sent.size(), 3u);
  EXPECT_EQ(t.http.sent[0].transport, "ScriptHttpPost");
  ExpectRequest(t.http.sent[1], kEmsImageRequest);
  ExpectRequest(t.http.sent[2], kEmsFormRequest);
  EXPECT_EQ(t.program.query.state.emsCodeField, "startupField");
}

TEST(EmsRenewal, DoesNotRunWithoutEms) {
  TestProgram t;
  Choose(t, 17);
  t.window.SetNumbers("1");
  RunQuery(t.program.query);
  EXPECT_TRUE(t.http.sent.empty());
  EXPECT_TRUE(t.window.focusMoves.empty());
}

}  // namespace
}  // namespace tv
