#pragma once

#include <string>
#include <vector>

// What a web service answers the HTTP client: the status line, the headers and the body, plain, chunked or gzipped.
namespace kovu::fuzz {

/// Answers of each kind: with a length, chunked, gzipped, ended by the connection's close, and a redirection.
std::vector<std::string> HttpAnswerSeeds();
/// Sends a request to a server on the loopback that answers with the input and closes, and reads the response.
void ReadHttpAnswer(const std::string& input);

}  // namespace kovu::fuzz
