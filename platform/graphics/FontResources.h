#pragma once

#include <string>

// The font files the application's resources name stand for installed faces:
// each resource name maps to a family that fontconfig finds, and the answer is
// that face's file, ready to be read as the resource's bytes.
//   "Diavlo_MEDIUM_II_37.otf" → B612 (Debian fonts-b612)
// Empty for a name not in the table or a family not installed.
std::string pathForFontResource(const std::string& name, const std::string& type);
