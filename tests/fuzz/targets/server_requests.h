#pragma once

#include <string>
#include <vector>

// What the server host reads from its clients and its administrator: the requests that arrive on a connection, their
// parameters, and the configuration file.
namespace kovu::fuzz {

/// Requests of each kind that a worker serves: with a query, a form or JSON body, a chunked body, a client that waits
/// to be told to go on, SOAP, and two on one connection.
std::vector<std::string> HttpRequestSeeds();
/// Reads the input as a connection's bytes, request after request as a worker does, and makes each request that it
/// serves into the call and the parameters that the router reads.
void ReadHttpRequest(const std::string& input);

/// Queries with percent-encoded, repeated and JSON values; a line break parts the query from a body.
std::vector<std::string> RequestParameterSeeds();
/// Reads the input's first line as a request's path and query, and what follows as its form body and its JSON body.
void ReadRequestParameters(const std::string& input);

/// Configurations that set every member, and one that sets only its service.
std::vector<std::string> ServerConfigSeeds();
/// Reads the input as the server's configuration file, in a folder that holds a project, a users file and a token
/// file, and makes the services' output folders.
void ReadServerConfig(const std::string& input);

}  // namespace kovu::fuzz
