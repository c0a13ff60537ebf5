/*
 * Describes the event record to the analytics library: twelve optional text members are tied to
 * numbered fields with a size and a nullable flag. The constructor hands this description to the
 * base class, and the registration text sent to the agent is made from it, so a changed id, name,
 * size or flag changes what the agent is told.
 */
#include "analytics/modules/AppEvent.h"

namespace QX::AppFramework::Analytics {

using ::QX::Analytics::DataClassFieldInfo;
using ::QX::Analytics::DataClassInfo;
using ::QX::Analytics::DataClassType;
using ::QX::Analytics::Member;

// EventID and EventName stay absent although their fields are not nullable, so whoever creates an
// event must fill them, as CollectEvent does.
AppEvent::AppEvent() : BaseDataClass(Type()), EventCategory(""), EventType("") {}

const DataClassType& AppEvent::Type() {
    auto text = [](const char* id, const char* name, const char* type, bool nullable) {
        return DataClassFieldInfo{.Id = id, .Name = name, .Type = type, .Nullable = nullable};
    };
    // Built on the first call and then shared, so the returned reference stays valid for later
    // callers.
    static const DataClassType type{
        "QX.AppFramework.Analytics.AppEvent",
        DataClassInfo{"Kaviro", "10.52", "2.0"},
        &BaseDataClass::Type(),
        {
            Member("EventID", &AppEvent::EventID, text("1", "eventid", "varchar(64)", false)),
            Member("EventCategory", &AppEvent::EventCategory, text("2", "eventcategory", "varchar(256)", false)),
            Member("EventType", &AppEvent::EventType, text("3", "eventtype", "varchar(256)", false)),
            Member("EventName", &AppEvent::EventName, text("4", "eventname", "varchar(128)", false)),
            Member("EventParm1", &AppEvent::EventParm1, text("5", "eventparm1", "varchar(64)", true)),
            Member("EventParm2", &AppEvent::EventParm2, text("6", "eventparm2", "varchar(64)", true)),
            Member("EventParm3", &AppEvent::EventParm3, text("7", "eventparm3", "varchar(64)", true)),
            Member("EventParm4", &AppEvent::EventParm4, text("8", "eventparm4", "varchar(64)", true)),
            Member("EventParm5", &AppEvent::EventParm5, text("9", "eventparm5", "varchar(64)", true)),
            Member("EventParm6", &AppEvent::EventParm6, text("10", "eventparm6", "varchar(64)", true)),
            Member("EventParm7", &AppEvent::EventParm7, text("11", "eventparm7", "varchar(256)", true)),
            Member("EventParm8", &AppEvent::EventParm8, text("12", "eventparm8", "varchar(256)", true)),
        }};
    return type;
}

}  // namespace QX::AppFramework::Analytics
