// How one courier is queried: the layout of an entry of the courier
// catalogue, and the templates from which its request is built.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "ports/views.h"
#include "net/sites.h"
#include "query/result_page.h"
#include "text/text.h"

namespace tv {

// How the numbers box becomes the number(s) sent.
enum class NumberMode {
  Joined,      // every line trimmed, joined with the entry's separator; for
               // the couriers that take several numbers, and only those
  SingleLine,  // the box text, refused when it holds a CR LF
  WholeBox,    // the box text, unchanged and unchecked
  OneLine,     // the box text, refused when the box had more than one line
};

enum class Transport { None, WebRequest, ScriptHttpPost };

// Where a courier's answer is converted from UTF-8: never, before the cut,
// or only the cut piece.
enum class AnswerDecoding { AsIs, Utf8Answer, Utf8Piece };

// The values a template takes from the user and the program at query time.
enum class Field {
  Numbers,       // the joined numbers or the box text, by the entry's mode
  Code,          // the typed verification code (验证码输入)
  EmsFormToken,  // the EMS form's token, as last fetched
  EmsCodeField,  // the EMS form's code field name, kept since start-up
};

// A URL tail or a form body: fixed text with fields in between.
using Template = std::vector<std::variant<Text, Field>>;

// An absolute address on one of the sites.
struct Address {
  Site site;
  Template pathAndQuery;
  bool withScheme = true;  // false: the host name directly, as 顺丰's query URL
};

// A text searched in the answer (case-sensitively) before it is cut.
struct AnswerTest {
  enum Kind {
    FailureText,  // the text occurring means the courier has no record
    SuccessText,  // the text missing means the query failed
  } kind;
  Text text;
  Message success, failure;
};

struct CourierEntry {
  int index;
  NumberMode numberMode = NumberMode::SingleLine;
  Text separator = {};  // Joined only, already URL-encoded
  std::optional<int> lineLimit = {};
  Text limitMessage = {};
  std::optional<Address> codeImage = {};
  bool focusOnCode = false;
  Transport transport = Transport::None;
  Address url;
  std::optional<Address> referer = {};  // ScriptHttpPost only
  Template body = {};                   // ScriptHttpPost only
  AnswerDecoding decoding = AnswerDecoding::AsIs;
  std::optional<AnswerTest> answerTest = {};
  std::optional<Text> startMarker = {};  // none: the whole answer is the piece
  std::optional<Text> endMarker = {};
  PageHead pageHead = PageHead::Styled;
  // The whole answer is kept (QueryState::emsAnswer) once the courier is done with it.
  bool keepsAnswer = false;
};

// The value of each Field for one courier's request.
struct FieldValues {
  Text numbers, code, emsFormToken, emsCodeField;
};

// The template with its fields filled in. In a URL the values go through
// EscapeUrlText, so nothing the user typed can break the request line; a
// form body carries them as typed.
Text FillTemplate(const Template& t, const FieldValues& values, bool inUrl);
// The address as a URL: scheme (unless left out), host, filled path and query.
Text AddressUrl(const Address& a, const FieldValues& values = {});

}  // namespace tv
