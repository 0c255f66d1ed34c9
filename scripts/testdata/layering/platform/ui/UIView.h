/*
 * Declares UIView, which joins the UIResponder and CALayerDelegate bases without adding members.
 */
#pragma once
class UIView : public UIResponder, public CALayerDelegate {
};
