/*
 * Declares PlanView, a UIView by way of MapView; final forbids further subclasses.
 */
#pragma once
#include "app/map/MapView.h"
class PlanView final
    : public MapView {
};
