// One argument of SQLWrapper::query: a value to bind, or where a value read
// from the result goes. Inputs are boxed into base values for the format's
// walk; an output receives the value that the reading stores in its slot.
#pragma once

#include <cstdint>

class BaseObject;

struct SQLTypedArgument {
    enum Kind : int32_t {
        int64Input = 0,   // a new BaseNumber integer
        doubleInput = 1,  // a new BaseNumber double
        boolInput = 2,    // a new BaseNumber boolean
        // The object itself (null: the BaseNull singleton); in an output
        // position of the format, a container that the reading fills.
        objectInput = 3,
        textInput = 4,    // a new BaseString of the NUL-terminated text
        intOutput = 5,    // the number's int value
        int64Output = 6,  // the number's 64-bit value
        doubleOutput = 7,  // the number's double value
        boolOutput = 8,   // the number's boolean value
        // The object itself, not retained: it lives in the caller's pool.
        objectOutput = 9,
    };

    int32_t kind;
    union {
        int64_t int64Value;
        double doubleValue;
        bool boolValue;
        BaseObject* object;
        const char* text;
        int32_t* intDestination;
        int64_t* int64Destination;
        double* doubleDestination;
        bool* boolDestination;
        BaseObject** objectDestination;
    };

    static SQLTypedArgument int64(int64_t value)
    {
        SQLTypedArgument argument {int64Input, {}};
        argument.int64Value = value;
        return argument;
    }
    static SQLTypedArgument real(double value)
    {
        SQLTypedArgument argument {doubleInput, {}};
        argument.doubleValue = value;
        return argument;
    }
    static SQLTypedArgument boolean(bool value)
    {
        SQLTypedArgument argument {boolInput, {}};
        argument.boolValue = value;
        return argument;
    }
    static SQLTypedArgument objectValue(BaseObject* value)
    {
        SQLTypedArgument argument {objectInput, {}};
        argument.object = value;
        return argument;
    }
    static SQLTypedArgument cString(const char* value)
    {
        SQLTypedArgument argument {textInput, {}};
        argument.text = value;
        return argument;
    }
    static SQLTypedArgument into(int32_t* destination)
    {
        SQLTypedArgument argument {intOutput, {}};
        argument.intDestination = destination;
        return argument;
    }
    static SQLTypedArgument into(int64_t* destination)
    {
        SQLTypedArgument argument {int64Output, {}};
        argument.int64Destination = destination;
        return argument;
    }
    static SQLTypedArgument into(double* destination)
    {
        SQLTypedArgument argument {doubleOutput, {}};
        argument.doubleDestination = destination;
        return argument;
    }
    static SQLTypedArgument into(bool* destination)
    {
        SQLTypedArgument argument {boolOutput, {}};
        argument.boolDestination = destination;
        return argument;
    }
    static SQLTypedArgument into(BaseObject** destination)
    {
        SQLTypedArgument argument {objectOutput, {}};
        argument.objectDestination = destination;
        return argument;
    }
};
