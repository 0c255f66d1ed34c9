#pragma once

#include "platform/foundation/NSString.h"

class UISearchBar;

// What a search bar tells the screen that owns it.
class UISearchBarDelegate {
public:
    virtual ~UISearchBarDelegate() = default;
    virtual bool searchBarShouldBeginEditing(UISearchBar*) { return true; }
    virtual void searchBarTextDidBeginEditing(UISearchBar*) {}
    virtual void searchBarTextDidEndEditing(UISearchBar*) {}
    virtual void searchBar_textDidChange(UISearchBar*, NSString*) {}
    // The keyboard's search key.
    virtual void searchBarSearchButtonClicked(UISearchBar*) {}
    virtual void searchBarCancelButtonClicked(UISearchBar*) {}
};
