/*
 * Renders the MD5 digest of the bytes a state has taken as hexadecimal text, finishing a copy so
 * the state can keep taking bytes.
 */
#include "index/md5_state.h"

namespace tsindex {

std::string Md5Hex(const MD5_CTX& State) {
  static const char kDigits[] = "0123456789abcdef";
  MD5_CTX Copy = State;
  unsigned char Digest[MD5_DIGEST_LENGTH];
  // Finishing pads and alters the state it is given, which is why the copy is finished instead.
  MD5_Final(Digest, &Copy);
  std::string Text;
  for (unsigned char Byte : Digest) {
    // High nibble first: byte 0xA7 gives "a7".
    Text += kDigits[Byte >> 4];
    Text += kDigits[Byte & 15];
  }
  return Text;
}

}  // namespace tsindex
