// Test helper: a second process on the same local settings file.
//   set ROOT KEY VALUE     writes a string, prints "written", then waits until standard input closes
//   get ROOT KEY           prints the value's text form; exit status 3 when the key is absent
//   fill ROOT PREFIX N     waits for a line on standard input, then writes PREFIX0..PREFIX<N-1> = "<key>-value"
//   vault VAULT KEY RESOURCE USER
//                          prints the password the credential locker in these files holds for them
//   lock ROOT [exclusive]  holds the settings file's write lock (with "exclusive", every lock: nobody else may
//                          even read it), prints "locked", then waits until standard input closes
#include <sqlite3.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <stdexcept>
#include <string>

#include "platform/winrt/ApplicationData.h"
#include "platform/winrt/PasswordVault.h"

using Velmo::Platform::WinRT::ApplicationData;
using Velmo::Platform::WinRT::PropertyValue;

int main(int argc, char** argv) {
    try {
        std::string command = argc > 1 ? argv[1] : "";
        if (command == "set" && argc == 5) {
            ApplicationData data(argv[2]);
            data.LocalSettings().Values().Insert(argv[3], PropertyValue::CreateString(argv[4]));
            std::cout << "written" << std::endl;
            std::string line;
            while (std::getline(std::cin, line)) {}
            return 0;
        }
        if (command == "get" && argc == 4) {
            ApplicationData data(argv[2]);
            auto value = data.LocalSettings().Values().TryLookup(argv[3]);
            if (!value) return 3;
            std::cout << value->ToString();
            return 0;
        }
        if (command == "fill" && argc == 5) {
            ApplicationData data(argv[2]);
            std::string prefix = argv[3];
            int count = std::stoi(argv[4]);
            auto settings = data.LocalSettings();
            std::string line;
            std::getline(std::cin, line);
            for (int i = 0; i < count; ++i) {
                std::string key = prefix + std::to_string(i);
                settings.Values().Insert(key, PropertyValue::CreateString(key + "-value"));
            }
            return 0;
        }
        if (command == "vault" && argc == 6) {
            Velmo::Platform::WinRT::PasswordVault vault(argv[2], argv[3]);
            std::cout << vault.Retrieve(argv[4], argv[5]).Password();
            return 0;
        }
        if (command == "lock" && (argc == 3 || argc == 4)) {
            bool exclusive = argc == 4 && std::string(argv[3]) == "exclusive";
            std::string file = std::string(argv[2]) + "/" + ApplicationData::SettingsFileName;
            sqlite3* db = nullptr;
            if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) throw std::runtime_error(sqlite3_errmsg(db));
            const char* sql = exclusive ? "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE; "
                                          "CREATE TABLE IF NOT EXISTS probe(x); INSERT INTO probe VALUES(1);"
                                        : "BEGIN IMMEDIATE;";
            if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
                throw std::runtime_error(sqlite3_errmsg(db));
            std::cout << "locked" << std::endl;
            std::string line;
            while (std::getline(std::cin, line)) {}
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            return 0;
        }
        std::cerr << "usage: set ROOT KEY VALUE | get ROOT KEY | fill ROOT PREFIX N | vault VAULT KEY RESOURCE USER | "
                     "lock ROOT [exclusive]\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
