/*
 * Declares Plane as a struct deriving from NSObject, with no members added.
 */
#pragma once
struct Plane : NSObject {
};
