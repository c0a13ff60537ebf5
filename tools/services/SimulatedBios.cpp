/*
 * Keeps the state of a simulated BIOS and answers read and write commands from it as raw byte
 * blocks. The constructor checks the whole profile member and converts it up front, so a bad value
 * fails there and not during a command. Execute is the way in: it takes the lock, sorts reads from
 * writes, applies the return codes the profile sets, and only then changes state. Read and Write
 * take no lock themselves and rely on Execute holding it. A new command type has to be added
 * consistently to the switches of Read, Writes and Write.
 */
#include "tools/services/SimulatedBios.h"

#include <charconv>

#include "tools/ServiceSimulator.h"
#include "tools/services/ServiceSupport.h"

namespace Velmo::Tools::Services {

namespace {

using ::Velmo::Platform::Json;

constexpr std::string_view kModule = "WMIService";
// The first three are command numbers, not types. The USB-C command counts as a read only together
// with type 0.
constexpr std::int32_t kRead = 1, kWrite = 2, kUsbTypeC = 0x2000B;
constexpr std::int32_t kUnknownBattery = 1;
constexpr std::int32_t kWrongWarrantyLength = 2;

// The enum is unscoped so that its values convert directly to the integer command types used as
// map keys and case labels.
enum Type : std::int32_t {
    UsbTypeCConfig = 0,
    BatteryInfo = 7,
    SingleScanCode = 9,
    LastHotKey = 10,
    BiosFeatures = 13,
    SmartAdapterStatus = 15,
    DiagsWarranty = 16,
    BatteryChargeControl = 31,
    BatteryChargeControlOverride = 43,
    PeakShift = 54,
    SwitchThreshold = 56,
    PrivacyPanelState = 62,
    BatteryChargeInfo = 75,
};

struct WordName {
    const char* name;
    std::int32_t type;
};
// Each type that Read answers as a word must be listed here, because the constructor fills words_
// from this table and Read's at() throws for a type without an entry.
constexpr WordName kWords[] = {{"singleScanCode", SingleScanCode},
                               {"lastHotKey", LastHotKey},
                               {"smartAdapterStatus", SmartAdapterStatus},
                               {"batteryChargeControl", BatteryChargeControl},
                               {"batteryChargeControlOverride", BatteryChargeControlOverride}};

// The order is the block's layout: a name's index times two is its offset. Voltage has index 6 and
// so sits at byte 12, and the 14 words fill bytes 0 to 27.
constexpr const char* kBatteryWords[] = {"DesignCapacity",    "LastFullChargeCapacity",
                                         "RemainingCapacity", "MaxError",
                                         "CycleCount",        "Temperature",
                                         "Voltage",           "Current",
                                         "DesignVoltage",     "StatusWord",
                                         "CellVoltage1",      "CellVoltage2",
                                         "CellVoltage3",      "CellVoltage4"};
struct TextField {
    const char* name;
    std::size_t width;
};
// These follow the words at offsets 28, 44 and 62, and the last ends at 28 + 16 + 18 + 16 = 78,
// the block size BatteryBlock allocates.
constexpr TextField kBatteryTexts[] = {{"SerialNumber", 16}, {"Manufacturer", 18}, {"CTLabel", 16}};

constexpr const char* kWeekDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
constexpr std::size_t kPeakShiftSize = 128;
// One leading byte and seven days of four bytes: 1 + 7 * 4 = 29. The rest of the 128 bytes is
// filler.
constexpr char kPeakShiftLength = 29;

[[noreturn]] void Bad(const std::string& what) { BadProfile(kModule, "\"bios\" " + what); }

// The shared null makes a missing member look like an explicit null, and being static it can be
// returned by reference. Otherwise the reference points into the given object and is valid only as
// long as that is.
const Json& Member(const Json& object, const char* name) {
    static const Json none;
    auto it = object.find(name);
    return it == object.end() ? none : *it;
}

// The target type sets the range: 256 read as a std::uint8_t is reported as a bad profile instead
// of wrapping to 0. A missing or null member gives 0.
template <class T>
T Number(const Json& object, const char* name, const std::string& where) {
    const Json& value = Member(object, name);
    if (value.is_null()) return T{};
    auto n = ::Velmo::Platform::ReadInteger<T>(value);
    if (!n) Bad(where + " \"" + name + "\" is not a number in range");
    return *n;
}

bool Flag(const Json& object, const char* name, const std::string& where) {
    const Json& value = Member(object, name);
    if (value.is_null()) return false;
    if (!value.is_boolean()) Bad(where + " \"" + name + "\" is not true or false");
    return value.get<bool>();
}

// The result is either an object or null, so callers test is_object() just to skip a missing
// section and keep the defaults.
const Json& Object(const Json& object, const char* name) {
    const Json& value = Member(object, name);
    if (!value.is_null() && !value.is_object()) Bad(std::string("\"") + name + "\" is not an object");
    return value;
}

// Writes the low byte first: 5700 is 0x1644 and becomes 44 16. The block must already reach to at
// + bytes, since nothing is appended.
void PutWord(std::string& block, std::size_t at, std::uint32_t value, std::size_t bytes) {
    for (std::size_t i = 0; i < bytes; ++i) block[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// Input shorter than a command's layout reads as if padded with zeros. The cast keeps bytes above
// 127 from turning negative where char is signed.
std::uint8_t Byte(const std::string& input, std::size_t i) {
    return i < input.size() ? static_cast<std::uint8_t>(input[i]) : std::uint8_t{0};
}

std::string BatteryBlock(const Json& record, const std::string& where) {
    if (!record.is_object()) Bad(where + " is not an object");
    // Starting from zeros means that absent words read as 0 and short texts are padded.
    std::string block(78, '\0');
    std::size_t at = 0;
    for (const char* name : kBatteryWords) {
        PutWord(block, at, Number<std::uint16_t>(record, name, where), 2);
        at += 2;
    }
    for (const auto& f : kBatteryTexts) {
        const Json& text = Member(record, f.name);
        if (text.is_null()) {
            // A skipped text still takes up its width, or the fields after it would shift.
            at += f.width;
            continue;
        }
        // A text may fill its field completely, in which case no zero byte follows it.
        if (!text.is_string() || text.get_ref<const std::string&>().size() > f.width)
            Bad(where + " \"" + f.name + "\" is not a text of at most " + std::to_string(f.width) + " characters");
        block.replace(at, text.get_ref<const std::string&>().size(), text.get_ref<const std::string&>());
        at += f.width;
    }
    return block;
}

// "HH:MM" as two packed BCD bytes.
std::optional<std::pair<char, char>> BcdTime(const Json& text) {
    if (!text.is_string()) return std::nullopt;
    const auto& s = text.get_ref<const std::string&>();
    int hour = 0, minute = 0;
    auto colon = s.find(':');
    if (colon == std::string::npos) return std::nullopt;
    auto h = std::from_chars(s.data(), s.data() + colon, hour);
    auto m = std::from_chars(s.data() + colon + 1, s.data() + s.size(), minute);
    // Both pointers must reach the end of their part, which rejects trailing characters such as
    // "08:00x". The lower bounds are needed because from_chars accepts a minus sign.
    if (h.ptr != s.data() + colon || m.ptr != s.data() + s.size() || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return std::nullopt;
    // Each decimal digit gets its own half byte: 17 becomes 0x17 and 30 becomes 0x30. This holds
    // for two-digit values, which the range check above ensures.
    auto bcd = [](int v) { return static_cast<char>(((v / 10) << 4) | (v % 10)); };
    return std::pair{bcd(hour), bcd(minute)};
}

}  // namespace

SimulatedBios::SimulatedBios(const Json& bios) : peakShift_(kPeakShiftSize, '\xFF') {
    if (!bios.is_object()) Bad("is not an object");
    peakShift_[0] = kPeakShiftLength;

    const Json& warranty = Member(bios, "warranty");
    const Json& features = Object(bios, "features");
    // The features must be read before the warranty is checked, because the year format decides
    // whether 6 or 8 characters are right.
    if (features.is_object()) {
        fourDigitYears_ = Flag(features, "fourDigitYears", "features");
        powerControl2_ = Flag(features, "powerControl2", "features");
    }
    if (!warranty.is_null()) {
        if (!warranty.is_string() || warranty.get_ref<const std::string&>().size() != (fourDigitYears_ ? 8u : 6u))
            Bad("\"warranty\" is not a text of the year format's 6 or 8 digits");
        warranty_ = warranty.get<std::string>();
    } else {
        // The default needs the full length too, since Write compares the size of new input with
        // that of the stored text.
        warranty_.assign(fourDigitYears_ ? 8 : 6, '0');
    }

    const Json& words = Object(bios, "words");
    // Every type in the table gets an entry, 0 if the profile has none, so that Read can look it
    // up without a check.
    for (const auto& w : kWords) words_[w.type] = words.is_object() ? Number<std::uint32_t>(words, w.name, "words") : 0;

    const Json& privacy = Object(bios, "privacyPanel");
    if (privacy.is_object()) {
        privacyState_ = Number<std::uint8_t>(privacy, "state", "privacyPanel");
        privacyVisibility_ = Number<std::uint8_t>(privacy, "visibility", "privacyPanel");
    }

    const Json& usb = Member(bios, "usbTypeC");
    if (!usb.is_null()) {
        auto block =
            usb.is_string() ? ::Velmo::Platform::Base64Decode(usb.get_ref<const std::string&>()) : std::nullopt;
        if (!block) Bad("\"usbTypeC\" is not Base64");
        usbTypeC_ = *block;
    }

    const Json& batteries = Object(bios, "batteries");
    if (batteries.is_object()) {
        for (const auto& [number, record] : batteries.items()) {
            std::uint8_t n = 0;
            // Parsing into a std::uint8_t makes "256" fail with a range error, and the pointer
            // test catches "1a". Keys such as "1" and "01" name the same battery, and the one
            // visited later replaces the other.
            auto r = std::from_chars(number.data(), number.data() + number.size(), n);
            if (r.ec != std::errc() || r.ptr != number.data() + number.size())
                Bad("battery \"" + number + "\" is not a number from 0 to 255");
            batteries_[n] = BatteryBlock(record, "battery " + number);
        }
    }

    const Json& schedule = Object(bios, "peakShift");
    if (schedule.is_object()) {
        for (const auto& [day, span] : schedule.items()) {
            std::size_t d = 0;
            while (d < 7 && day != kWeekDays[d]) ++d;
            if (d == 7) Bad("\"peakShift\" day \"" + day + "\" is not a day name");
            auto start = span.is_object() ? BcdTime(Member(span, "start")) : std::nullopt;
            auto stop = span.is_object() ? BcdTime(Member(span, "stop")) : std::nullopt;
            if (!start || !stop) Bad("\"peakShift\" day \"" + day + "\" lacks a \"start\" and \"stop\" HH:MM");
            // Skips the length byte, then four bytes per day counted from Sunday: Monday has d = 1
            // and fills bytes 5 to 8, Saturday has d = 6 and ends at byte 28. Days not named keep
            // their 0xFF bytes.
            std::size_t slot = 1 + 4 * d;
            peakShift_[slot] = start->first;
            peakShift_[slot + 1] = start->second;
            peakShift_[slot + 2] = stop->first;
            peakShift_[slot + 3] = stop->second;
        }
    }

    const Json& charging = Object(bios, "charging");
    if (charging.is_object()) {
        maxCapacity_ = Number<std::uint8_t>(charging, "maxCapacity", "charging");
        minCapacity_ = Number<std::uint8_t>(charging, "minCapacity", "charging");
        fastCharge_ = Flag(charging, "fastCharge", "charging");
    }
    switchThreshold_ = Number<std::uint8_t>(bios, "switchThreshold", "");

    const Json& codes = Object(bios, "returnCodes");
    if (codes.is_object()) {
        for (const auto& [type, code] : codes.items()) {
            std::int32_t t = 0;
            auto r = std::from_chars(type.data(), type.data() + type.size(), t);
            if (r.ec != std::errc() || r.ptr != type.data() + type.size())
                Bad("\"returnCodes\" key \"" + type + "\" is not a command type");
            // Execute later converts an entry that is not a status to an integer without checking
            // again, so anything else has to be refused here.
            if (!ProfileStatus(code) && !::Velmo::Platform::ReadInteger<std::int32_t>(code))
                Bad("\"returnCodes\" of " + type + " is not a return code or a status");
            returnCodes_[t] = code;
        }
    }
}

std::optional<SimulatedBios::Answer> SimulatedBios::Execute(std::int32_t command, std::int32_t commandType,
                                                            const Bytes& input) {
    // Held for the whole command, so a read cannot see a block that another thread has half
    // written.
    std::lock_guard lock(mutex_);
    const bool read = command == kRead || (command == kUsbTypeC && commandType == UsbTypeCConfig);
    Answer answer;
    std::int32_t code = 0;
    if (read) {
        // The read comes before the profile's return codes, so a type this BIOS does not know
        // stays unanswered even if a code is set for it. An answer with such a code still carries
        // the data read.
        auto data = Read(commandType, input, code);
        if (!data) return std::nullopt;
        answer.returnData = std::move(*data);
    } else if (command != kWrite || !Writes(commandType)) {
        return std::nullopt;
    }
    if (auto it = returnCodes_.find(commandType); it != returnCodes_.end()) {
        if ((answer.status = ProfileStatus(it->second))) return answer;
        answer.returnCode = it->second.get<std::int32_t>();
    }
    // A code other than 0 from the profile skips Write: with {"16": 5} a warranty write answers 5
    // and the old digits stay. An entry of 0 acts like no entry, and the command's own code is
    // used.
    if (answer.returnCode == 0) answer.returnCode = read ? code : Write(commandType, input);
    return answer;
}

// Gives nothing for an unknown type, but an empty block and a return code for an unknown battery.
// The code is set only in that case, so the caller must start it at 0.
std::optional<SimulatedBios::Bytes> SimulatedBios::Read(std::int32_t commandType, const Bytes& input,
                                                        std::int32_t& returnCode) const {
    std::string block(4, '\0');
    switch (commandType) {
        case UsbTypeCConfig:
            return usbTypeC_;
        case DiagsWarranty:
            return warranty_;
        case BiosFeatures:
            block.assign(128, '\0');
            block[1] = fourDigitYears_ ? '\x10' : '\0';
            block[3] = powerControl2_ ? '\x01' : '\0';
            return block;
        case SingleScanCode:
        case LastHotKey:
        case SmartAdapterStatus:
        case BatteryChargeControl:
        case BatteryChargeControlOverride:
            PutWord(block, 0, words_.at(commandType), 4);
            return block;
        case PrivacyPanelState:
            block[0] = static_cast<char>(privacyState_);
            block[1] = static_cast<char>(privacyVisibility_);
            return block;
        case BatteryInfo: {
            // An empty input selects battery 0.
            auto it = batteries_.find(Byte(input, 0));
            if (it != batteries_.end()) return it->second;
            returnCode = kUnknownBattery;
            return Bytes();
        }
        case PeakShift:
            return peakShift_;
        case BatteryChargeInfo:
            block[0] = static_cast<char>(maxCapacity_);
            block[1] = static_cast<char>(minCapacity_);
            block[2] = fastCharge_ ? '\x01' : '\0';
            // This answer is three bytes long. The values start at byte 0 here, while a write
            // carries them from byte 1 on, after its flags.
            block.resize(3);
            return block;
        case SwitchThreshold:
            block[0] = static_cast<char>(switchThreshold_);
            return block;
        default:
            return std::nullopt;
    }
}

// Types that Read answers but this list lacks, such as the battery blocks and the last hot key,
// are read-only.
bool SimulatedBios::Writes(std::int32_t commandType) {
    switch (commandType) {
        case DiagsWarranty:
        case SingleScanCode:
        case BatteryChargeControl:
        case BatteryChargeControlOverride:
        case PrivacyPanelState:
        case PeakShift:
        case BatteryChargeInfo:
        case SwitchThreshold:
            return true;
        default:
            return false;
    }
}

std::int32_t SimulatedBios::Write(std::int32_t type, const Bytes& input) {
    switch (type) {
        case DiagsWarranty:
            // Only input of the stored length is accepted, so the text keeps matching the year
            // format chosen at construction.
            if (input.size() != warranty_.size()) return kWrongWarrantyLength;
            warranty_ = input;
            break;
        case PrivacyPanelState:
            if (Byte(input, 0) != 0) privacyState_ = Byte(input, 0);
            // The bounds stop the count at 255 and 0, where the byte would otherwise wrap around.
            if (Byte(input, 1) == 255 && privacyVisibility_ < 255) ++privacyVisibility_;
            if (Byte(input, 1) == 254 && privacyVisibility_ > 0) --privacyVisibility_;
            break;
        case PeakShift:
            peakShift_ = input;
            // Brings the block back to 128 bytes whatever came in: a 29-byte input gains 99 bytes
            // of 0xFF, and a longer one is cut.
            peakShift_.resize(kPeakShiftSize, '\xFF');
            break;
        case BatteryChargeInfo:
            // Byte 0 says which of the following bytes count. Input 05 50 32 01 sets the maximum
            // to 80 and turns fast charging on, but leaves the minimum alone because bit 1 is
            // clear.
            if (Byte(input, 0) & 1) maxCapacity_ = Byte(input, 1);
            if (Byte(input, 0) & 2) minCapacity_ = Byte(input, 2);
            if (Byte(input, 0) & 4) fastCharge_ = Byte(input, 3) != 0;
            break;
        case SwitchThreshold:
            switchThreshold_ = Byte(input, 0);
            break;
        default:
            // Reverses PutWord: 2C 01 00 00 gives 300. The bytes are widened to unsigned first, so
            // that shifting by 24 cannot run into the sign bit of an int.
            words_[type] = std::uint32_t{Byte(input, 0)} | std::uint32_t{Byte(input, 1)} << 8 |
                           std::uint32_t{Byte(input, 2)} << 16 | std::uint32_t{Byte(input, 3)} << 24;
            break;
    }
    return 0;
}

}  // namespace Velmo::Tools::Services
