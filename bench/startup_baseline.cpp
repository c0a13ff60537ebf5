// The floor of the bridge benchmarks: a bare process that answers every JSON line of its input with
// {"id":<its id>,"result":null}, flushed line by line, until its input ends.
#include <cstdio>
#include <string>

#include "platform/json/Json.h"

int main() {
    std::string line;
    for (int c; (c = std::fgetc(stdin)) != EOF;) {
        if (c != '\n') {
            line += static_cast<char>(c);
            continue;
        }
        auto request = ::Velmo::Platform::TryParseJson(line);
        line.clear();
        ::Velmo::Platform::Json answer = ::Velmo::Platform::Json::object();
        const ::Velmo::Platform::Json* id = nullptr;
        if (request && request->is_object())
            if (auto it = request->find("id"); it != request->end()) id = &*it;
        answer["id"] = id ? *id : ::Velmo::Platform::Json(nullptr);
        answer["result"] = nullptr;
        std::string out = ::Velmo::Platform::DumpJs(answer) + "\n";
        std::fwrite(out.data(), 1, out.size(), stdout);
        std::fflush(stdout);
    }
    return 0;
}
