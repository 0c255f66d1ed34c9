#include "app/aerodata/AirfieldCell.h"

#include <gtest/gtest.h>

#include <string>

#include "app/aerodata/WaypointRecord.h"
#include "app/aerodata/WaypointRunways.h"
#include "app/common/SettingKeys.h"
#include "platform/foundation/DeviceHomeTestSupport.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/testing/NSStringText.h"

namespace {

void useMetres(bool metres)
{
    NSUserDefaults::standardUserDefaults()->setObject(NSNumber::numberWithLongLong(metres ? 1 : 0),
                                                      nsString(SettingKeys::kRunwayUnitsKey));
}

TEST(WaypointRunwaysTest, SurfaceTextsAndSizesInTheUsersUnit)
{
    TemporaryDevice device;
    struct Surface {
        long long code;
        const char* text;
    };
    for (const Surface& s : {Surface {0, "Unknown"}, Surface {1, "Asphalt"}, Surface {3, "Grass"},
                             Surface {4, "Gravel"}, Surface {9, "Water"}, Surface {10, "Unknown"},
                             Surface {-1, "Unknown"}})
        EXPECT_EQ(WaypointRunways::surfaceForSurfaceID(s.code), s.text) << s.code;

    struct Size {
        bool metres;
        long long length, width;
        const char* text;
    };
    for (const Size& s : {Size {true, 3000, 98, "914 m x 30 m"}, Size {false, 3000, 98, "3000 ft x 98 ft"},
                          Size {true, 0, 0, "0 m x 0 m"}, Size {true, 3281, 1, "1000 m x 0 m"}}) {
        useMetres(s.metres);
        EXPECT_EQ(WaypointRunways::formattedWithUnitRunwayLength(s.length, s.width), s.text) << s.text;
    }
}

class AirfieldCellTest : public ::testing::Test {
protected:
    static Ref<NSMutableDictionary> aerodrome(std::vector<std::vector<const char*>> runways)
    {
        Ref<NSMutableDictionary> record = NSMutableDictionary::dictionaryWithCapacity(4);
        WaypointRecord::setText(record.get(), "waypoint_id", "LSGY");
        WaypointRecord::setInteger(record.get(), "waypoint_type", 1);
        Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(runways.size());
        for (const auto& r : runways) {
            Ref<NSMutableDictionary> runway = NSMutableDictionary::dictionaryWithCapacity(4);
            WaypointRecord::setText(runway.get(), "rw_id", r[0]);
            WaypointRecord::setText(runway.get(), "len_ft", r[1]);
            WaypointRecord::setText(runway.get(), "wid_ft", r[2]);
            WaypointRecord::setText(runway.get(), "sfc_ty", r[3]);
            list->addObject(runway);
        }
        record->setObject(list, nsString("waypoint_runways"));
        return record;
    }

    TemporaryDevice device_;
};

TEST_F(AirfieldCellTest, TheTypeLineReadsTheFirstRunway)
{
    useMetres(false);
    Ref<AirfieldCell> cell = makeRef<AirfieldCell>(UITableViewCellStyleDefault, "airfieldCell");
    EXPECT_EQ(cell->typeLabel()->text()->text(), "kMainRunway");
    EXPECT_EQ(cell->typeLabel()->frame().origin.x, 45);
    EXPECT_EQ(cell->type()->frame().size.width, 200);
    // Its type line replaces the waypoint cell's: no frequency or channel.
    EXPECT_EQ(cell->frequency(), nullptr);
    EXPECT_EQ(cell->channel(), nullptr);
    cell->makeLightStyle();

    cell->updateWithWaypoint(aerodrome({{"09/27", "800", "60", "3"}, {"05/23", "3000", "98", "1"}}).get(), nullptr);
    EXPECT_EQ(cell->type()->text()->text(), "09/27, 800 ft x 60 ft, Grass");  // the first, not the longest
    EXPECT_EQ(cell->name()->text()->text(), "LSGY, -");
    // A reused cell does not keep the last aerodrome's runway.
    cell->updateWithWaypoint(aerodrome({}).get(), nullptr);
    EXPECT_EQ(cell->type()->text()->text(), "kNA");
    cell->updateWithWaypoint(nullptr, nullptr);
    EXPECT_EQ(cell->type()->text()->text(), "kNA");
    EXPECT_EQ(cell->name()->text()->text(), "-, -");
}

}  // namespace
