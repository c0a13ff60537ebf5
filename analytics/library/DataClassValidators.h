#pragma once
// Checks of a data class before it is registered and of an instance before it is collected: every text
// member declared on the class itself needs a Type of the varchar(N) form, and an instance's texts fit N.
#include <optional>
#include <string_view>

#include "analytics/library/DataClass.h"

namespace QX::Analytics {

class DataClassValidators {
public:
    // Throws StringTypeNotSpecifiedException or StringTypeInvalidException.
    static void ValidateMetaData(const DataClassType& dataClassType);
    // Throws StringTypeNotSpecifiedException, StringTooLongException, or std::runtime_error for a Type
    // without a length.
    static void ValidateEventInstance(const BaseDataClass& instance);
    // N of the first "varchar(N)" in the text (a search, so "nvarchar(10)" gives 10); none without a match.
    // Throws std::overflow_error for an N beyond 32 bits.
    static std::optional<std::int32_t> VarcharLength(std::string_view type);
};

}  // namespace QX::Analytics
