#include "pelindor/maprender/RenderCellOperation.h"

#include "pelindor/maprender/GeoGridCell.h"

RenderCellOperation::RenderCellOperation(GeoGridCell* cell) : cell_(retain(cell)) {}

RenderCellOperation::~RenderCellOperation() { release(cell_); }

const char* RenderCellOperation::className() const { return "RenderCellOperation"; }

void RenderCellOperation::main() { cell_->render(this); }
