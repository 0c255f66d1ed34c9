/*
 * Keeps one reference to the destination folder, given back in the destructor; the folderForFile
 * override returns it without handing over ownership.
 */
#include "pelindor/store/ChartPackage.h"

#include "qlx/core/BaseString.h"

ChartPackage::ChartPackage() : destinationFolder_(new BaseString()) {}

ChartPackage::~ChartPackage() { release(destinationFolder_); }

const char* ChartPackage::className() const { return "ChartPackage"; }

void ChartPackage::setDestinationFolder(BaseString* folder) { setRetained(destinationFolder_, folder); }

BaseString* ChartPackage::folderForFile() { return destinationFolder_; }
