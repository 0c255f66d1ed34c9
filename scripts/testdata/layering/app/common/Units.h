/*
 * Declares Units as an empty class with no base class.
 */
#pragma once
class Units {
};
