// Compression of the server's larger responses for clients that accept it:
// gzip at zlib's fastest level, which takes the run documents to about a
// quarter of their size for a small fraction of what the slower levels and
// brotli's higher qualities cost (bench/README.md, server_benchmark); a
// response is made for one client and sent once.
#pragma once

#include <string>
#include <string_view>

#include "http_response.h"

namespace propsim_tools {

// Whether an Accept-Encoding value accepts gzip (by name or "*", with a
// weight above zero).
bool accepts_gzip(std::string_view accept_encoding);

std::string gzip_compressed(std::string_view bytes);

// The response as sent to a client with that Accept-Encoding: a text body
// of 1 KiB or more compressed when the client accepts it; every text body
// varies with Accept-Encoding.
void compress_for_client(http_response& response, std::string_view accept_encoding);

}  // namespace propsim_tools
