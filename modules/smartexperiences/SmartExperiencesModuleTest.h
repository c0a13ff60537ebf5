#pragma once
// The presets store: the document the JavaScript saved, verbatim, in a file of the package's local cache
// folder, and the default document when there is none (or the file holds a text of two characters).
#include <string>

namespace QX::SmartExperiences {

class SmartExperiencesModuleTest {
public:
    explicit SmartExperiencesModuleTest(std::string fileName) : fileName_(std::move(fileName)) {}

    // Does nothing: true.
    bool Init();
    // Loads the presets text anew: the file's text (its byte-order mark dropped), "{}" when it cannot be
    // read, and the default document in place of any two-character text.
    void TestSetup();
    // Loads, then the presets text.
    std::string GetPresets();
    // Replaces the file whole: the old document stays when the write fails. Whether it was written.
    bool SetPresets(const std::string& presets);
    // Not implemented: throws.
    std::string GetState();

private:
    std::string fileName_;
    std::string presets_;
};

}  // namespace QX::SmartExperiences
