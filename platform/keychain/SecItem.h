#pragma once

#include <cstdint>

#include "platform/foundation/NSDictionary.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"

// The keychain: items of attributes kept for the user of the machine, not
// for one installation of the application (see KeychainFile).
using OSStatus = int32_t;

constexpr OSStatus errSecSuccess = 0;
constexpr OSStatus errSecIO = -36;
constexpr OSStatus errSecParam = -50;
constexpr OSStatus errSecDuplicateItem = -25299;
constexpr OSStatus errSecItemNotFound = -25300;
constexpr OSStatus errSecDecode = -26275;

// Attribute keys and values (texts of this keychain's own).
inline constexpr char kSecClass[] = "class";
inline constexpr char kSecClassGenericPassword[] = "generic-password";
inline constexpr char kSecAttrAccount[] = "account";
inline constexpr char kSecAttrService[] = "service";
inline constexpr char kSecAttrGeneric[] = "generic";
inline constexpr char kSecValueData[] = "data";
// Query keys: a true NSNumber asks for the item's attributes, or for its
// data; the match limit may only be kSecMatchLimitOne (the default).
inline constexpr char kSecReturnAttributes[] = "return-attributes";
inline constexpr char kSecReturnData[] = "return-data";
inline constexpr char kSecMatchLimit[] = "match-limit";
inline constexpr char kSecMatchLimitOne[] = "match-limit-one";

// Finds the first item of the query's class whose attributes equal every
// attribute of the query. With kSecReturnAttributes, `result` receives its
// attributes (a dictionary, the data left out); with kSecReturnData instead,
// its data (NSData; nil for an item without data). errSecItemNotFound when no
// item matches; errSecParam for a query without a class; errSecIO or
// errSecDecode when the keychain cannot be read.
OSStatus SecItemCopyMatching(const NSDictionary* query, Ref<NSObject>* result);
// Adds an item of the attributes (and kSecValueData, when given).
// errSecDuplicateItem when an item of the same class, account and service
// exists; errSecParam without a class; errSecIO when it cannot be stored.
// `result` is not supported (pass nullptr).
OSStatus SecItemAdd(const NSDictionary* attributes, Ref<NSObject>* result);
// Removes every item that the query (as for SecItemCopyMatching) matches.
// errSecItemNotFound when none does; errSecParam without a class; errSecIO
// when the keychain cannot be read or stored.
OSStatus SecItemDelete(const NSDictionary* query);
