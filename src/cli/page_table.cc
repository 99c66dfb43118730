#include "cli/page_table.h"

#ifdef TV_HAVE_LIBXML2
#include <dlfcn.h>
#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <memory>
#include <string>
#endif

namespace tv::cli {

#ifdef TV_HAVE_LIBXML2
namespace {

// The parser, from libxml2 loaded when the first table is read: most runs
// show no table, and loading it (with the ICU it links) costs every run its start.
struct Parser {
  decltype(&::htmlReadMemory) htmlReadMemory = nullptr;
  decltype(&::xmlDocGetRootElement) xmlDocGetRootElement = nullptr;
  decltype(&::xmlFreeDoc) xmlFreeDoc = nullptr;

  Parser() {
    void* lib = ::dlopen("libxml2.so.2", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (lib == nullptr) return;
    htmlReadMemory = reinterpret_cast<decltype(htmlReadMemory)>(::dlsym(lib, "htmlReadMemory"));
    xmlDocGetRootElement = reinterpret_cast<decltype(xmlDocGetRootElement)>(::dlsym(lib, "xmlDocGetRootElement"));
    xmlFreeDoc = reinterpret_cast<decltype(xmlFreeDoc)>(::dlsym(lib, "xmlFreeDoc"));
  }
  bool Ok() const { return htmlReadMemory && xmlDocGetRootElement && xmlFreeDoc; }
};

const Parser& Library() {
  static const Parser parser;
  return parser;
}

bool Named(const xmlNode* n, const char* name) {
  return n->type == XML_ELEMENT_NODE && n->name != nullptr &&
         EqualsIgnoreCase(reinterpret_cast<const char*>(n->name), name);
}

bool IsBlock(const xmlNode* n) {
  for (const char* name : {"p", "div", "br", "tr", "table", "li", "h1", "h2", "h3", "h4", "title"}) {
    if (Named(n, name)) return true;
  }
  return false;
}

// Appends the text below `n` (UTF-8); `breaks` puts a line break at each
// block element.
void CollectText(const xmlNode* n, std::string& out, bool breaks) {
  for (const xmlNode* c = n->children; c != nullptr; c = c->next) {
    if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) {
      if (c->content != nullptr) out += reinterpret_cast<const char*>(c->content);
    } else if (c->type == XML_ELEMENT_NODE) {
      if (Named(c, "script") || Named(c, "style") || Named(c, "head")) continue;
      const bool block = IsBlock(c);
      out += block && breaks ? '\n' : ' ';
      CollectText(c, out, breaks);
      if (block && breaks) out += '\n';
    }
  }
}

// Blanks (ASCII white space, no-break and ideographic spaces) folded into
// one space, none at either end, then to the program's code page.
Text Folded(const std::string& utf8) {
  std::string out;
  bool blank = true;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    std::size_t skip = 0;
    const unsigned char b = static_cast<unsigned char>(utf8[i]);
    if (b == ' ' || b == '\t' || b == '\r' || b == '\n' || b == '\f' || b == '\v') skip = 1;
    else if (utf8.compare(i, 2, "\xC2\xA0") == 0) skip = 2;
    else if (utf8.compare(i, 3, "\xE3\x80\x80") == 0) skip = 3;
    if (skip == 0) {
      out += utf8[i];
      blank = false;
      continue;
    }
    if (!blank) out += ' ';
    blank = true;
    i += skip - 1;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return Utf8ToAnsi(out);
}

bool HoldsRow(const xmlNode* n) {
  for (const xmlNode* c = n->children; c != nullptr; c = c->next) {
    if (Named(c, "tr") || (c->type == XML_ELEMENT_NODE && HoldsRow(c))) return true;
  }
  return false;
}

void CollectRows(const xmlNode* n, TableRows& rows) {
  for (const xmlNode* c = n->children; c != nullptr; c = c->next) {
    if (c->type != XML_ELEMENT_NODE || Named(c, "script") || Named(c, "style")) continue;
    if (Named(c, "tr") && !HoldsRow(c)) {
      std::vector<Text> cells;
      bool any = false;
      for (const xmlNode* cell = c->children; cell != nullptr; cell = cell->next) {
        if (!Named(cell, "td") && !Named(cell, "th")) continue;
        std::string text;
        CollectText(cell, text, false);
        cells.push_back(Folded(text));
        any = any || !cells.back().empty();
      }
      if (any) rows.push_back(std::move(cells));
      continue;
    }
    CollectRows(c, rows);
  }
}

struct DocFree {
  void operator()(xmlDoc* d) const { Library().xmlFreeDoc(d); }
};

}  // namespace

TableRows PageRows(const Bytes& page) {
  TableRows rows;
  const Parser& parser = Library();
  if (!parser.Ok()) return rows;
  // GB18030 holds every GBK character; the page's own charset tag is not trusted.
  const std::unique_ptr<xmlDoc, DocFree> doc(
      parser.htmlReadMemory(page.data(), static_cast<int>(page.size()), nullptr, "GB18030",
                     HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
  if (!doc) return rows;
  const xmlNode* root = parser.xmlDocGetRootElement(doc.get());
  if (root == nullptr) return rows;
  CollectRows(root, rows);
  if (!rows.empty()) return rows;
  std::string text;
  CollectText(root, text, true);
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    const Text line = Folded(text.substr(start, end - start));
    if (!line.empty()) rows.push_back({line});
    start = end + 1;
  }
  return rows;
}

bool ReadsTables() { return Library().Ok(); }
#else
// A build without libxml2 reads no tables; the pages are still kept.
TableRows PageRows(const Bytes&) { return {}; }
bool ReadsTables() { return false; }
#endif

}  // namespace tv::cli
