/*
 * Holds the country, province and city names as comma-separated texts and supplies the plain
 * checks on an identity-card number and an e-mail address. A province's position in its list is
 * also its index in the city table, so the two must change together. The card check takes today's
 * date from a replaceable source, goes through format, birth date and age, and ends with the
 * weighted check character. That source is one global pointer without a lock.
 */
#include "account/region_lists.h"

#include <cstring>
#include <ctime>

const char* const kCountryList = "中国";

// The leading comma makes item 0 empty, so 北京 is item 1 and finds its cities in kCityLists[1]; a
// new province needs the same place in both tables.
const char* const kProvinceList =
    ",北京,上海,天津,重庆,河北,山西,内蒙古,辽宁,吉林,黑龙江,江苏,浙江,安徽,福建,江西,山东,河南,"
    "湖北,湖南,广东,广西,海南,四川,贵州,云南,西藏,陕西,甘肃,宁夏,青海,新疆,香港,澳门,台湾";

const char* const kCityLists[kProvinceCount] = {
    "",
    "北京,东城,西城,崇文,宣武,朝阳,丰台,石景山,海淀,门头沟,房山,通州,顺义,昌平,大兴,平谷,怀柔,密云,延庆",  // 北京
    "上海,黄浦,卢湾,徐汇,长宁,静安,普陀,闸北,虹口,杨浦,闵行,宝山,嘉定,浦东,金山,松江,青浦,南汇,奉贤,崇明",  // 上海
    "天津,和平,东丽,河东,西青,河西,津南,南开,北辰,河北,武清,红挢,塘沽,汉沽,大港,宁河,静海,宝坻,蓟县,大邱庄",  // 天津
    "重庆,万州,涪陵,渝中,大渡口,江北,沙坪坝,九龙坡,南岸,北碚,万盛,双挢,渝北,巴南,黔江,长寿,綦江,潼南,铜梁,大足,荣昌,壁山,梁平,城口,丰都,垫江,武隆,忠县,开县,云阳,奉节,巫山,巫溪,石柱,秀山,酉阳,彭水,江津,合川,永川,南川",  // 重庆
    "石家庄,邯郸,邢台,保定,张家口,承德,廊坊,唐山,秦皇岛,沧州,衡水",  // 河北
    "太原,大同,阳泉,长治,晋城,朔州,吕梁,忻州,晋中,临汾,运城",  // 山西
    "呼和浩特,包头,乌海,赤峰,呼伦贝尔盟,阿拉善盟,哲里木盟,兴安盟,乌兰察布盟,锡林郭勒盟,巴彦淖尔盟,伊克昭盟",  // 内蒙古
    "沈阳,大连,鞍山,抚顺,本溪,丹东,锦州,营口,阜新,辽阳,盘锦,铁岭,朝阳,葫芦岛",  // 辽宁
    "长春,吉林,四平,辽源,通化,白山,松原,白城,延边",  // 吉林
    "哈尔滨,齐齐哈尔,牡丹江,佳木斯,大庆,绥化,鹤岗,鸡西,黑河,双鸭山,伊春,七台河,大兴安岭",  // 黑龙江
    "南京,镇江,苏州,南通,扬州,盐城,徐州,连云港,常州,无锡,宿迁,泰州,淮安",  // 江苏
    "杭州,宁波,温州,嘉兴,湖州,绍兴,金华,衢州,舟山,台州,丽水",  // 浙江
    "合肥,芜湖,蚌埠,马鞍山,淮北,铜陵,安庆,黄山,滁州,宿州,池州,淮南,巢湖,阜阳,六安,宣城,亳州",  // 安徽
    "福州,厦门,莆田,三明,泉州,漳州,南平,龙岩,宁德",  // 福建
    "南昌市,景德镇,九江,鹰潭,萍乡,新馀,赣州,吉安,宜春,抚州,上饶",  // 江西
    "济南,青岛,淄博,枣庄,东营,烟台,潍坊,济宁,泰安,威海,日照,莱芜,临沂,德州,聊城,滨州,菏泽,博兴",  // 山东
    "郑州,开封,洛阳,平顶山,安阳,鹤壁,新乡,焦作,濮阳,许昌,漯河,三门峡,南阳,商丘,信阳,周口,驻马店,济源",  // 河南
    "武汉,宜昌,荆州,襄樊,黄石,荆门,黄冈,十堰,恩施,潜江,天门,仙桃,随州,咸宁,孝感,鄂州",  // 湖北
    "长沙,常德,株洲,湘潭,衡阳,岳阳,邵阳,益阳,娄底,怀化,郴州,永州,湘西,张家界",  // 湖南
    "广州,深圳,珠海,汕头,东莞,中山,佛山,韶关,江门,湛江,茂名,肇庆,惠州,梅州,汕尾,河源,阳江,清远,潮州,揭阳,云浮",  // 广东
    "南宁,柳州,桂林,梧州,北海,防城港,钦州,贵港,玉林,南宁地区,柳州地区,贺州,百色,河池",  // 广西
    "海口,三亚",  // 海南
    "成都,绵阳,德阳,自贡,攀枝花,广元,内江,乐山,南充,宜宾,广安,达川,雅安,眉山,甘孜,凉山,泸州",  // 四川
    "贵阳,六盘水,遵义,安顺,铜仁,黔西南,毕节,黔东南,黔南",  // 贵州
    "昆明,大理,曲靖,玉溪,昭通,楚雄,红河,文山,思茅,西双版纳,保山,德宏,丽江,怒江,迪庆,临沧",  // 云南
    "拉萨,日喀则,山南,林芝,昌都,阿里,那曲",  // 西藏
    "西安,宝鸡,咸阳,铜川,渭南,延安,榆林,汉中,安康,商洛",  // 陕西
    "兰州,嘉峪关,金昌,白银,天水,酒泉,张掖,武威,定西,陇南,平凉,庆阳,临夏,甘南",  // 甘肃
    "银川,石嘴山,吴忠,固原",  // 宁夏
    "西宁,海东,海南,海北,黄南,玉树,果洛,海西",  // 青海
    "乌鲁木齐,石河子,克拉玛依,伊犁,巴音郭勒,昌吉,克孜勒苏柯尔克孜,博尔塔拉,吐鲁番,哈密,喀什,和田,阿克苏",  // 新疆
    "香港,",  // 香港
    "澳门,",  // 澳门
    "台北,高雄,台中,台南,屏东,南投,云林,新竹,彰化,苗栗,嘉义,花莲,桃园,宜兰,基隆,台东,金门,马祖,澎湖",  // 台湾
};

std::vector<std::string> SplitRegionList(const char* list)
{
    std::vector<std::string> items;
    if (!list)
        return items;
    const char* rest = list;
    while (*rest) {
        // The byte ',' does not occur inside a multibyte character in GBK or UTF-8, so a plain
        // byte search cannot cut a Chinese name.
        const char* comma = std::strchr(rest, ',');
        if (!comma) {
            items.emplace_back(rest);
            break;
        }
        items.emplace_back(rest, static_cast<size_t>(comma - rest));
        // After "香港," rest points at the terminator and the loop ends, which is why a trailing
        // comma adds no item.
        rest = comma + 1;
    }
    return items;
}

namespace {

CalendarDate LocalToday()
{
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_s(&local, &now);
    return CalendarDate{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

TodaySource g_today = &LocalToday;

bool IsDigit(char ch)
{
    return ch >= '0' && ch <= '9';
}

// Callers must have checked that the characters are digits; "1990" builds up as 1, 19, 199, 1990.
int Digits(const char* text, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i)
        value = value * 10 + (text[i] - '0');
    return value;
}

bool IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must already lie in 1-12, because any other number falls to the default and gives 31.
int DaysInMonth(int year, int month)
{
    switch (month) {
    case 4:
    case 6:
    case 9:
    case 11:
        return 30;
    case 2:
        return IsLeapYear(year) ? 29 : 28;
    default:
        return 31;
    }
}

const int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
const char kCheckChars[] = "10X98765432";

}  // namespace

// The pointer returned is never null, so a caller can hand it back later to restore the earlier
// source.
TodaySource SetTodaySource(TodaySource source)
{
    TodaySource previous = g_today;
    g_today = source ? source : &LocalToday;
    return previous;
}

CalendarDate Today()
{
    return g_today();
}

int CheckIdCardNumber(const char* text)
{
    return CheckIdCardNumber(text, Today());
}

int CheckIdCardNumber(const char* text, const CalendarDate& today)
{
    if (!text || std::strlen(text) != 18)
        return ID_CARD_INVALID;
    for (int i = 0; i < 17; ++i) {
        if (!IsDigit(text[i]))
            return ID_CARD_INVALID;
    }
    if (text[0] < '1' || text[0] > '7')
        return ID_CARD_INVALID;
    // The latest acceptable birth year is this year's, so that the rule
    // does not age: every holder born up to today can be checked.
    const int year = Digits(text + 6, 4);
    if (year < 1900 || year > today.year)
        return ID_CARD_INVALID;
    const int month = Digits(text + 10, 2);
    const int day = Digits(text + 12, 2);
    if (day < 1 || month < 1 || month > 12)
        return ID_CARD_INVALID;
    if (day > DaysInMonth(year, month))
        return ID_CARD_INVALID;
    // This comes before the check character, so an age under 18 is reported whatever the last
    // character is. A birth date later in the current year gives age -1 and ends here too.
    if (AgeInYears(CalendarDate{year, month, day}, today) < 18)
        return ID_CARD_UNDER_AGE;
    int sum = 0;
    for (int i = 0; i < 17; ++i)
        sum += (text[i] - '0') * kWeights[i];
    char last = text[17];
    if (last >= 'a' && last <= 'z')
        last = static_cast<char>(last - 'a' + 'A');
    // The remainder 0-10 picks one of the eleven check characters: a sum of 167 leaves 2, which
    // demands 'X'.
    return last == kCheckChars[sum % 11] ? ID_CARD_VALID : ID_CARD_INVALID;
}

int AgeInYears(const CalendarDate& birth, const CalendarDate& today)
{
    int age = today.year - birth.year;
    // Born on 15 June 2000, a holder is 18 - 1 = 17 on 14 June 2018 and 18 a day later.
    if (today.month < birth.month || (today.month == birth.month && today.day < birth.day))
        --age;
    return age;
}

// Accepts exactly one '@' and at least one '.', with neither at either end of the text.
bool IsValidEmail(const char* text)
{
    if (!text || !*text)
        return false;
    const size_t length = std::strlen(text);
    const char first = text[0];
    const char last = text[length - 1];
    if (first == '@' || first == '.' || last == '@' || last == '.')
        return false;
    const char* at = std::strchr(text, '@');
    if (!at || std::strchr(at + 1, '@'))
        return false;
    return std::strchr(text, '.') != nullptr;
}
