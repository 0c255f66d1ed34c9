#include "pelindor/aircraft/ATCAircraftProfile.h"

#include <iterator>
#include <string>

#include "qlx/core/BaseArray.h"
#include "qlx/core/BaseNumber.h"
#include "qlx/core/BaseString.h"

namespace {

struct Option {
    const char* code;
    const char* description;
};

constexpr Option kWakeTurbulences[] = {{"L", "Light"}, {"M", "Moderate"}, {"H", "Heavy"}};

constexpr Option kEquipment[] = {
    {"N", "No equipment"},
    {"S", "Standard"},
    {"A", "GBAS landing system"},
    {"B", "LPV (APV with SBAS)"},
    {"C", "Loran C"},
    {"D", "DME"},
    {"E1", "FMC WPR ACARS"},
    {"E2", "D-FIS ACARS"},
    {"E3", "PDCACARS"},
    {"F", "ADF"},
    {"G", "GNSS"},
    {"H", "HF RTF"},
    {"I", "Inertial Navigation"},
    {"J1", "CPDLC A TN VDL Mode 2"},
    {"J2", "CPDLC FANS 1/A HFDL"},
    {"J3", "CPDLC FANS 1/A VDL Mode A"},
    {"J4", "CPDLC FANS 1/A VDL Mode 2"},
    {"J5", "CPDLC FANS 1/A SATCOM (INMARSAT)"},
    {"J6", "CPDLC FANS 1/A SATCOM (MTSAT)"},
    {"J7", "CPDLC FANS 1/A SATCOM (Iridium)"},
    {"K", "MLS"},
    {"L", "ILS"},
    {"M1", "ATC RTF SATCOM (INMARSA T)"},
    {"M2", "ATC RTF (MTSAT)"},
    {"M3", "ATC RTF (Iridium)"},
    {"O", "VOR"},
    {"R", "PBN approved"},
    {"T", "TACAN"},
    {"U", "UHF RTF"},
    {"V", "VHF RTF"},
    {"W", "RVSM approved"},
    {"X", "MNPS approved"},
    {"Y", "VHF 8.33 kHz channel spacing"},
    {"Z", "Other equipment or capabilities"},
};

// The descriptions of surveillance options are localisation keys.
constexpr const char* kSurveillanceCodes[] = {"N", "A", "C", "E", "H", "I", "L", "P", "S",
                                              "X", "B1", "B2", "U1", "U2", "V1", "V2", "D1", "G1"};

constexpr Option kRadio[] = {{"U", "UHF"}, {"V", "VHF"}, {"E", "ELT"}};
constexpr Option kSurvivalEquipment[] = {{"P", "Polar"}, {"D", "Desert"}, {"M", "Maritim"}, {"J", "Jungle"}};
constexpr Option kJackets[] = {{"L", "Light"}, {"F", "Fluore"}, {"U", "UFH"}, {"V", "VHF"}};

class FormWriter {
public:
    explicit FormWriter(ATCAircraftProfile* profile) : profile_(profile) {}

    void text(const std::string& field, const char* grammar)
    {
        profile_->setValueAtPath(BaseString::constantString(""), (field + ".value").c_str());
        profile_->setValueAtPath(BaseString::stringWithCString(grammar), (field + ".grammar").c_str());
    }
    void singleChoice(const std::string& field, const Option* options, size_t count)
    {
        auto* none = new BaseNumber(0);
        profile_->setValueAtPath(none, (field + ".selectedValue").c_str());
        BaseObject::release(none);
        writeOptions(field, options, count);
    }
    void multipleChoice(const std::string& field, const Option* options, size_t count)
    {
        auto* none = new BaseArray();
        profile_->setValueAtPath(none, (field + ".selectedValues").c_str());
        BaseObject::release(none);
        writeOptions(field, options, count);
    }

private:
    void writeOptions(const std::string& field, const Option* options, size_t count)
    {
        for (size_t i = 0; i < count; ++i) {
            const std::string path = field + ".values." + std::to_string(i) + "." + options[i].code;
            profile_->setValueAtPath(BaseString::stringWithCString(options[i].description), path.c_str());
        }
    }

    ATCAircraftProfile* profile_;
};

} // namespace

const char* ATCAircraftProfile::className() const { return "ATCAircraftProfile"; }

void ATCAircraftProfile::writeDefaults(bool)
{
    BaseCollectionLocker locker(this);
    FormWriter form(this);
    form.text("flightPlan.0.aircraftInfo.0.aircraftType", "^(ZZZZ|[[:alpha:]][[:alnum:]]{1,3})$");
    form.singleChoice("flightPlan.0.aircraftInfo.1.wakeTurbulences", kWakeTurbulences, std::size(kWakeTurbulences));
    form.multipleChoice("flightPlan.0.aircraftInfo.2.equipment", kEquipment, std::size(kEquipment));
    Option surveillance[std::size(kSurveillanceCodes)];
    std::string descriptions[std::size(kSurveillanceCodes)];
    for (size_t i = 0; i < std::size(kSurveillanceCodes); ++i) {
        descriptions[i] = std::string("surveillance.") + kSurveillanceCodes[i];
        surveillance[i] = {kSurveillanceCodes[i], descriptions[i].c_str()};
    }
    form.multipleChoice("flightPlan.0.aircraftInfo.3.surveillanceEquipment", surveillance, std::size(surveillance));
    form.multipleChoice("flightPlan.1.supplInfo.0.radio", kRadio, std::size(kRadio));
    form.multipleChoice("flightPlan.1.supplInfo.1.survivalEquip", kSurvivalEquipment, std::size(kSurvivalEquipment));
    form.multipleChoice("flightPlan.1.supplInfo.2.jackets", kJackets, std::size(kJackets));
    form.text("flightPlan.1.supplInfo.3.dinghies", "^([[:digit:]]{1,2})? +([[:digit:]]{1,3})? +([^-\\(\\)]{1,50})?$");
    form.text("flightPlan.1.supplInfo.4.colorMarkings", "^[^-\\(\\)]{1,50}$");
}
