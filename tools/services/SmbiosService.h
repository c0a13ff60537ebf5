#pragma once
// "SMBiosService" of the simulator: the machine's SMBIOS structures from the profile.
//
//   "SMBiosService": {
//     "structures": {
//       "0": [ { "handle": 0, "data": "01 02 00 F0 03 ...", "strings": ["QX", "N1ET52W (1.21)", "05/12/2025"] } ],
//       "17": [ {...}, {...} ],
//       "9": { "$status": "0x20000007" }
//     },
//     "strings": { "1:1": ["QX Kaviro 14"] }
//   }
//
// Each structure is its type (the member name), an optional handle (default: the next free one), "data",
// the hexadecimal bytes of its formatted area after the four header bytes (type, length, handle), and its
// strings. A field's "index" is its offset from the structure's start, header included, as SMBIOS numbers
// them (type 1: manufacturer 4, product name 5, version 6, serial number 7, SKU 0x19, family 0x1A); a string
// read answers the string whose number the byte at that offset holds ("" for 0 or a number without a
// string) and refuses the header's offsets 0 to 3. Replies write a byte as unsigned and a word, double word or quad word as the signed number of its
// width, as the real service does. A type given as {"$status": N} answers N to every read of it; with no
// structures at all the raw read fails as unreadable. "strings" scripts the answer of a string read of
// "<type>:<index>" whatever the structures hold, one text per instance (null: that instance is left out of
// the reply), so a profile can answer reads that the layout refuses, such as an index inside the header.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tools/services/ServiceSupport.h"

namespace Velmo::Tools::Services {

class SmbiosService : public std::enable_shared_from_this<SmbiosService> {
public:
    static constexpr std::string_view Module = "SMBiosService";

    explicit SmbiosService(const Json& data);  // throws std::invalid_argument

    ServiceReply Handle(std::uint32_t command, const std::string& message) const;
    void Install(NativeRpc::ServiceHost& host);

    struct Structure {
        std::string formatted;  // header and formatted area
        std::vector<std::string> strings;
        std::string Bytes() const;  // formatted area and string set, as the table holds it
    };

private:
    struct Type {
        std::optional<std::int32_t> status;
        std::vector<Structure> instances;
    };
    ServiceReply ReadRawData() const;
    ServiceReply ReadType(const Json& request) const;
    ServiceReply ReadField(const Json& request, std::uint32_t command) const;
    // The type of a request, or the status refusing it.
    std::variant<std::int32_t, const Type*> TypeOf(const Json& request) const;

    std::map<std::int32_t, Type> types_;
    std::map<std::pair<std::int32_t, std::int32_t>, Json> scriptedStrings_;  // (type, index): texts or nulls
};

}  // namespace Velmo::Tools::Services
