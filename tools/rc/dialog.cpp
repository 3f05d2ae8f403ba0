#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "platform/user/styles.h"
#include "tools/rc/statements.h"
#include "tools/rc/style_names.h"

namespace win16::rc {
namespace {

// What a dialog is when its script gives no STYLE.
constexpr uint32_t kDefaultDialogStyle = WS_POPUP | WS_BORDER | WS_SYSMENU;

constexpr int32_t kMinCoord = INT16_MIN;
constexpr int32_t kMaxCoord = INT16_MAX;
// Control ids are 16-bit words; -1 is the usual "no id" and 65535 the same word.
constexpr int32_t kMinControlId = INT16_MIN;
constexpr int32_t kMaxControlId = UINT16_MAX;

// The order of a control statement's fields.
enum class Fields {
  kText,     // "text", id, x, y, cx, cy [, style]
  kNoText,   // id, x, y, cx, cy [, style]
  kIcon,     // "name" or number, id, x, y [, cx, cy [, style]]
  kControl,  // "text", id, class, style, x, y, cx, cy [, exstyle]
};

struct ControlKind {
  std::string_view keyword;
  Fields fields;
  std::string_view className;  // empty for CONTROL, whose script names it
  uint32_t style;               // before the script's own style is applied
};

constexpr uint32_t kChild = WS_CHILD | WS_VISIBLE;

// The control statements and the defaults the platform's resource compiler
// gives them.
constexpr ControlKind kControls[] = {
    {"LTEXT", Fields::kText, "STATIC", kChild | SS_LEFT | WS_GROUP},
    {"RTEXT", Fields::kText, "STATIC", kChild | SS_RIGHT | WS_GROUP},
    {"CTEXT", Fields::kText, "STATIC", kChild | SS_CENTER | WS_GROUP},
    {"PUSHBUTTON", Fields::kText, "BUTTON", kChild | WS_TABSTOP | BS_PUSHBUTTON},
    {"DEFPUSHBUTTON", Fields::kText, "BUTTON", kChild | WS_TABSTOP | BS_DEFPUSHBUTTON},
    {"GROUPBOX", Fields::kText, "BUTTON", kChild | BS_GROUPBOX},
    {"CHECKBOX", Fields::kText, "BUTTON", kChild | WS_TABSTOP | BS_CHECKBOX},
    {"AUTOCHECKBOX", Fields::kText, "BUTTON", kChild | WS_TABSTOP | BS_AUTOCHECKBOX},
    {"EDITTEXT", Fields::kNoText, "EDIT", kChild | WS_BORDER | WS_TABSTOP | ES_LEFT},
    {"ICON", Fields::kIcon, "STATIC", kChild | SS_ICON},
    {"CONTROL", Fields::kControl, "", kChild},
};

const ControlKind* FindControl(const Token& keyword) {
  for (const ControlKind& kind : kControls) {
    if (IsKeyword(keyword, kind.keyword)) return &kind;
  }
  return nullptr;
}

// A name where a statement was expected. A style name there most likely lost
// the '|' that should join it to the style before it.
[[noreturn]] void RefuseName(const Token& token, std::string_view expected) {
  if (LookUpStyle(token.text)) {
    throw Error(token.line, "style name " + Describe(token) + " here needs a '|' before it");
  }
  throw Error(token.line, "expected " + std::string(expected) + ", found " + Describe(token));
}

// Reads the fields of one control statement, naming them in messages.
class ControlReader {
 public:
  ControlReader(Reader& reader, const ControlKind& kind) : r_(reader), kind_(kind) {}

  ControlEntry Read(int line) {
    ControlEntry c;
    c.line = line;
    c.className = std::string(kind_.className);
    c.style = kind_.style;
    switch (kind_.fields) {
      case Fields::kText:
        c.text = Text();
        c.id = Id();
        Rect(c);
        if (r_.TakeComma()) c.style = r_.ReadStyle(c.style, What("style"));
        break;
      case Fields::kNoText:
        c.id = Id();
        Rect(c);
        if (r_.TakeComma()) c.style = r_.ReadStyle(c.style, What("style"));
        break;
      case Fields::kIcon:
        c.text = IconName();
        c.id = Id();
        Position(c);
        if (r_.TakeComma()) {
          Size(c);
          if (r_.TakeComma()) c.style = r_.ReadStyle(c.style, What("style"));
        }
        break;
      case Fields::kControl:
        c.text = Text();
        c.id = Id();
        c.className = ClassName();
        c.style = r_.ReadStyle(c.style, What("style"));
        r_.ExpectComma(What("style"));
        Rect(c);
        if (r_.TakeComma()) ExStyle(line);
        break;
    }
    return c;
  }

 private:
  std::string What(std::string_view field) const {
    return "the " + std::string(field) + " of " + std::string(kind_.keyword);
  }

  std::string Text() {
    std::string text = r_.ReadText(What("text"));
    r_.ExpectComma(What("text"));
    return text;
  }

  // The first field of an icon control: a resource name, or a number that
  // stands for "#<number>".
  std::string IconName() {
    std::string name;
    if (r_.Peek().kind == TokenKind::kNumber) {
      const Token number = r_.Next();
      name = "#" + std::to_string(r_.ReadId(number, What("icon number")));
    } else {
      name = r_.ReadText(What("icon name"));
    }
    r_.ExpectComma(What("icon name"));
    return name;
  }

  int16_t Id() {
    const int32_t id = r_.ReadSigned(What("id"), kMinControlId, kMaxControlId);
    r_.ExpectComma(What("id"));
    return static_cast<int16_t>(static_cast<uint16_t>(id));
  }

  std::string ClassName() {
    const Token token = r_.Next();
    if (token.kind != TokenKind::kString && token.kind != TokenKind::kName) {
      throw Error(token.line, "expected " + What("class") + ", found " + Describe(token));
    }
    if (token.text.empty()) throw Error(token.line, What("class") + " is empty");
    r_.ExpectComma(What("class"));
    return UpperCase(token.text);
  }

  int16_t Coord(std::string_view field) {
    return static_cast<int16_t>(r_.ReadSigned(What(field), kMinCoord, kMaxCoord));
  }

  void Position(ControlEntry& c) {
    c.x = Coord("x");
    r_.ExpectComma(What("x"));
    c.y = Coord("y");
  }

  void Size(ControlEntry& c) {
    c.cx = Coord("width");
    r_.ExpectComma(What("width"));
    c.cy = Coord("height");
  }

  void Rect(ControlEntry& c) {
    Position(c);
    r_.ExpectComma(What("y"));
    Size(c);
  }

  // A dialog item of this platform has no extended style, so only 0 can be
  // honoured; anything else would be lost without a word.
  void ExStyle(int line) {
    if (r_.ReadStyle(0, What("extended style")) != 0) {
      throw Error(line, What("extended style") + " must be 0: dialog items keep none");
    }
  }

  Reader& r_;
  const ControlKind& kind_;
};

class DialogReader {
 public:
  DialogReader(Reader& reader, const StatementHead& head) : r_(reader) {
    d_.id = r_.ResourceId(head, "dialog");
    d_.line = head.name->line;
    d_.style = kDefaultDialogStyle;
  }

  DialogEntry Read() {
    r_.SkipMemoryOptions("DIALOG");
    d_.x = Coord("x");
    r_.ExpectComma("the x of DIALOG");
    d_.y = Coord("y");
    r_.ExpectComma("the y of DIALOG");
    d_.cx = Coord("width");
    r_.ExpectComma("the width of DIALOG");
    d_.cy = Coord("height");
    while (!Reader::IsBegin(r_.Peek())) ReadOption();
    if (!d_.fontName.empty()) d_.style |= DS_SETFONT;
    const Token begin = r_.Next();
    ReadControls(begin);
    return std::move(d_);
  }

 private:
  int16_t Coord(std::string_view field) {
    const std::string what = "the " + std::string(field) + " of DIALOG";
    return static_cast<int16_t>(r_.ReadSigned(what, kMinCoord, kMaxCoord));
  }

  std::string Of(std::string_view statement) const {
    return "the " + std::string(statement) + " of dialog " + std::to_string(d_.id);
  }

  // Each optional statement may come once; a second would silently win.
  void Once(const Token& keyword, std::optional<int>& seen) {
    if (seen) {
      throw Error(keyword.line, "second " + UpperCase(keyword.text) + " in dialog " +
                                    std::to_string(d_.id) + " (first on line " +
                                    std::to_string(*seen) + ")");
    }
    seen = keyword.line;
  }

  void ReadOption() {
    const Token keyword = r_.Next();
    if (IsKeyword(keyword, "STYLE")) {
      Once(keyword, styleLine_);
      d_.style = r_.ReadStyle(0, Of("STYLE"));
    } else if (IsKeyword(keyword, "EXSTYLE")) {
      Once(keyword, exStyleLine_);
      d_.exStyle = r_.ReadStyle(0, Of("EXSTYLE"));
    } else if (IsKeyword(keyword, "CAPTION")) {
      Once(keyword, captionLine_);
      d_.caption = r_.ReadText(Of("CAPTION"));
    } else if (IsKeyword(keyword, "FONT")) {
      Once(keyword, fontLine_);
      d_.pointSize = static_cast<uint16_t>(r_.ReadSigned(Of("FONT point size"), 1, UINT16_MAX));
      r_.ExpectComma(Of("FONT point size"));
      d_.fontName = r_.ReadText(Of("FONT face"));
      if (d_.fontName.empty()) throw Error(keyword.line, Of("FONT face") + " is empty");
    } else if (keyword.kind == TokenKind::kName) {
      RefuseName(keyword, "STYLE, EXSTYLE, CAPTION, FONT or BEGIN");
    } else {
      throw Error(keyword.line, "expected BEGIN after DIALOG, found " + Describe(keyword));
    }
  }

  void ReadControls(const Token& begin) {
    for (;;) {
      const Token keyword = r_.Next();
      if (Reader::IsEnd(keyword)) return;
      if (keyword.kind == TokenKind::kEndOfFile) {
        throw Error(begin.line, "no END for the DIALOG opened here");
      }
      const ControlKind* kind = FindControl(keyword);
      if (!kind) {
        if (keyword.kind == TokenKind::kName) RefuseName(keyword, "a control statement or END");
        throw Error(keyword.line,
                    "expected a control statement or END, found " + Describe(keyword));
      }
      if (d_.controls.size() == UINT16_MAX) {
        throw Error(keyword.line, "dialog " + std::to_string(d_.id) + " has too many controls");
      }
      d_.controls.push_back(ControlReader(r_, *kind).Read(keyword.line));
    }
  }

  Reader& r_;
  DialogEntry d_;
  std::optional<int> styleLine_, exStyleLine_, captionLine_, fontLine_;
};

}  // namespace

void ParseDialog(Reader& reader, const StatementHead& head) {
  reader.AddDialog(DialogReader(reader, head).Read());
}

}  // namespace win16::rc
