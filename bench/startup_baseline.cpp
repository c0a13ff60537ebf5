// The baseline of the start-up bench: a bare process that answers one bridge line and exits.
#include <cstdio>
#include <string>

#include "platform/json/Json.h"

int main() {
    std::string line;
    for (int c; (c = std::fgetc(stdin)) != EOF && c != '\n';) line += static_cast<char>(c);
    auto request = ::Velmo::Platform::TryParseJson(line);
    ::Velmo::Platform::Json answer = ::Velmo::Platform::Json::object();
    answer["id"] = request && request->is_object() && request->contains("id") ? request->at("id") : nullptr;
    answer["result"] = nullptr;
    std::string out = ::Velmo::Platform::DumpJs(answer) + "\n";
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    return 0;
}
