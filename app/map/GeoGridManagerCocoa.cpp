#include "app/map/GeoGridManagerCocoa.h"

#include "app/map/GeoGridCellCocoa.h"
#include "app/map/GeoGridLabelCocoa.h"
#include "pelindor/maprender/ToponymImage.h"

GeoGridManagerCocoa::GeoGridManagerCocoa(Ref<CALayer> parentLayer, double screenScale, GeoGridSources* sources,
                                         AirspacesManagerGeoGrid* drawer)
    : GeoGridManager(sources, drawer), parentLayer_(std::move(parentLayer))
{
    setCellSize(kCellSize * screenScale, kCellSize * screenScale);
}

GeoGridCell* GeoGridManagerCocoa::createCell(BaseString* key)
{
    auto* cell = new GeoGridCellCocoa(key, this);
    if (cell->layer() && parentLayer_)
        parentLayer_->addSublayer(cell->layer());
    return cell;
}

GeoGridLabel* GeoGridManagerCocoa::createLabel(ToponymImage* raster)
{
    auto* label = new GeoGridLabelCocoa(raster);
    label->setGeoPosition(raster->latitude(), raster->longitude());
    if (label->layer() && parentLayer_)
        parentLayer_->addSublayer(label->layer());
    return label;
}
