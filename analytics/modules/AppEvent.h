#pragma once
// The application's event record: a category, a type, a name and up to eight parameters, all texts.
#include <optional>
#include <string>

#include "analytics/library/DataClass.h"

namespace QX::AppFramework::Analytics {

class AppEvent : public ::QX::Analytics::BaseDataClass {
public:
    // EventCategory and EventType start as the empty text, the others absent.
    AppEvent();
    // Class "Kaviro", id "10.52", version "2.0"; twelve text fields "1" to "12".
    static const ::QX::Analytics::DataClassType& Type();

    std::optional<std::string> EventID;
    std::optional<std::string> EventCategory;
    std::optional<std::string> EventType;
    std::optional<std::string> EventName;
    std::optional<std::string> EventParm1;
    std::optional<std::string> EventParm2;
    std::optional<std::string> EventParm3;
    std::optional<std::string> EventParm4;
    std::optional<std::string> EventParm5;
    std::optional<std::string> EventParm6;
    std::optional<std::string> EventParm7;
    std::optional<std::string> EventParm8;
};

}  // namespace QX::AppFramework::Analytics
