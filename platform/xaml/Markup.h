#pragma once
// The markup reader for package assets: resource dictionaries (with theme and merged dictionaries),
// styles, control templates with named parts and visual states, brushes, path icons, references and the
// elements templates are made of. An element of an unknown type is an error naming it. Types of other
// components become known to the reader through XamlTypeRegistry (markup names them "using:Namespace").
//
// "ms-appx:///x" is the file x of the package folder (VELMO_PACKAGE_DIR, else the executable's folder). A
// file is parsed once and kept; every load makes a new copy of its objects.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/xaml/FrameworkElement.h"
#include "platform/xaml/Resources.h"

namespace Velmo::Platform::Xaml {

class MarkupError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct XamlTypeInfo {
    std::string Name;                   // the full name; built-in types by their short name ("Button")
    std::string BaseName;               // the type whose properties it also has ("" for none)
    std::function<ObjectPtr()> Create;  // null for types markup cannot make
};

class XamlTypeRegistry {
public:
    // Makes a type known (a later registration of the same name replaces it).
    static void Register(XamlTypeInfo info);
    static const XamlTypeInfo* Find(std::string_view name);
    // The property of that name of the type or one of its bases.
    static const DependencyProperty* FindProperty(std::string_view typeName, std::string_view propertyName);
};

class XamlReader {
public:
    // Loads a new copy of the dictionary at the address ("ms-appx:///...").
    static ResourceDictionaryPtr LoadDictionary(std::string_view uri);
    // Reads a dictionary from markup text. The platform's own resources are read with platformOwn: their
    // lookups do not reach the platform's resources, and their templates look theme resources up anew.
    static ResourceDictionaryPtr ParseDictionary(std::string_view text, std::string_view sourceName,
                                                 bool platformOwn = false);
    // Loads the layout at the address ("ms-appx:///...") into the component (a view's code-behind): the
    // layout's root element (the component's type or a base of it) gives the component its values,
    // resources and content. Its "{Binding Property}" values follow the data context. An element with an
    // x:Uid takes the text of each of its text properties (Text, Content, Title, the dialog button texts)
    // that `texts` gives for "Uid.Property".
    using UidTexts = std::function<std::optional<std::string>(const std::string& key)>;
    static void LoadComponent(FrameworkElement& component, std::string_view uri, const UidTexts& texts = {});
    // The file of a package address: refuses other schemes and paths that leave the package folder.
    static std::filesystem::path PackageFilePath(std::string_view uri);
    // Forgets the kept parses (tests that rewrite asset files).
    static void ClearCacheForTesting();
};

}  // namespace Velmo::Platform::Xaml
