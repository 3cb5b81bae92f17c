// The state of an MD5 computation as OpenSSL keeps it (its chaining words,
// the count of bits taken and the bytes of a block not yet full), through
// its plain calls: a state can be kept, continued later and finished as a
// copy, which the index does for day files that grow.
#pragma once

#ifndef OPENSSL_SUPPRESS_DEPRECATED
#define OPENSSL_SUPPRESS_DEPRECATED
#endif
#include <openssl/md5.h>

#include <string>

namespace tsindex {

// The digest of what State has taken, in lower-case hexadecimal, State
// itself left as it is.
std::string Md5Hex(const MD5_CTX& State);

}  // namespace tsindex
