// RenderCellOperation: the render of one grid cell on the grid's worker. It
// holds its cell, so a cell the main thread dropped stays valid until the
// operation ends.
#pragma once

#include "qlx/operation/BaseOperation.h"

class GeoGridCell;

class RenderCellOperation : public BaseOperation {
public:
    // Retains the cell.
    explicit RenderCellOperation(GeoGridCell* cell);
    ~RenderCellOperation() override;
    const char* className() const override;

    GeoGridCell* cell() const { return cell_; }

protected:
    void main() override;

private:
    GeoGridCell* cell_;
};
