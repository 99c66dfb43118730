// Code page 936 conversions through iconv (glibc's CP936 table).
#include <iconv.h>

#include <cerrno>
#include <stdexcept>

#include "text/text.h"

namespace tv {
namespace {

// Converts with iconv, putting `replacement` in the output for every input
// unit that cannot be converted and skipping `badStep` input bytes for it.
std::string Convert(const char* to, const char* from, std::string_view in,
                    std::string_view replacement, std::size_t badStep) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv_open failed");
  std::string out;
  out.resize(in.size() * 2 + 16);
  char* inp = const_cast<char*>(in.data());
  std::size_t inLeft = in.size();
  std::size_t done = 0;
  while (inLeft > 0) {
    char* outp = out.data() + done;
    std::size_t outLeft = out.size() - done;
    const std::size_t r = iconv(cd, &inp, &inLeft, &outp, &outLeft);
    done = out.size() - outLeft;
    if (r != static_cast<std::size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
    } else {  // EILSEQ or EINVAL: an unconvertible or incomplete unit
      if (out.size() - done < replacement.size()) out.resize(out.size() * 2);
      out.replace(done, replacement.size(), replacement);
      done += replacement.size();
      std::size_t step = badStep;
      // A lone UTF-16 lead surrogate and the like: skip one unit; a
      // double-byte character that does not map: skip both bytes.
      if (badStep == 1 && inLeft >= 2 && IsLeadByte(*inp)) step = 2;
      if (step > inLeft) step = inLeft;
      inp += step;
      inLeft -= step;
    }
  }
  iconv_close(cd);
  out.resize(done);
  return out;
}

}  // namespace

Text detail::WideToCodePage936(std::u16string_view utf16) {
  const std::string_view bytes(reinterpret_cast<const char*>(utf16.data()), utf16.size() * 2);
  return CutAtNul(Convert("CP936", "UTF-16LE", bytes, "?", 2));
}

std::u16string detail::CodePage936ToWide(std::string_view ansi) {
  const std::string_view q("?\0", 2);
  const std::string bytes = Convert("UTF-16LE", "CP936", ansi, q, 1);
  std::u16string out(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                   (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
  }
  return out;
}

}  // namespace tv
