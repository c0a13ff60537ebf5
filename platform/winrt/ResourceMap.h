#pragma once
// Named text resources of the package and the view-independent resource context they are looked up in.
//
// A map "<Component>/<File>" (for example "QXPrivacyConsentUI/Resources") holds the data entries of the files
// "<Component>/Strings/<language>/<File>.resw" in the package folder (Package::DefaultFolder()). A key is
// written "Name/Property" or "Name.Property" ("DoneButton/Content" is the entry "DoneButton.Content").
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

namespace Velmo::Platform::WinRT {

// A key that no file of the map's languages defines.
class ResourceNotFoundError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The qualifiers resources are chosen by: "Language" (the primary language override, else the user's first
// preferred language, else en-US) and "LayoutDirection" ("RTL" for a right-to-left language such as ar, fa,
// he or ur, else "LTR"). The values are read on first use and again after Reset.
class ResourceContext {
public:
    // The process-wide context not tied to any view.
    static ResourceContext& GetForViewIndependentUse();

    std::map<std::string, std::string> QualifierValues() const;
    // Reads the qualifier values again and forgets every resource file read so far.
    void Reset();

private:
    ResourceContext() = default;
    mutable std::mutex mutex_;
    mutable std::map<std::string, std::string> values_;  // empty until first read
};

class ResourceMap {
public:
    explicit ResourceMap(std::string name);

    // The text of the key in the context's language: the file of that exact language, else of another region
    // of its language ("ar" for "ar-EG"), else of en-US. Throws ResourceNotFoundError when none has the key,
    // std::runtime_error when a file is not a readable resource file.
    std::string GetString(std::string_view key, const ResourceContext& context) const;
    std::string GetString(std::string_view key) const {
        return GetString(key, ResourceContext::GetForViewIndependentUse());
    }
    const std::string& Name() const { return name_; }

private:
    std::string name_;
};

}  // namespace Velmo::Platform::WinRT
