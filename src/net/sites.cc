#include "net/sites.h"

#include <cstdlib>

namespace tv {
namespace {

// Couriers' own public web hosts where known. A numeric tracking server
// whose address is unknown gets a documentation address, and an unknown name
// a name under example.com, so the program never sends anyone's tracking
// numbers to a stranger's server.
const char* DefaultHost(Site site) {
  switch (site) {
    case Site::中通: return "www.zto.cn";
    case Site::天天: return "192.0.2.11";
    case Site::速尔: return "www.sure56.com";
    case Site::汇通: return "www.htky365.com";
    case Site::圆通: return "www.yto.net.cn";
    case Site::顺丰: return "www.sf-express.com";
    case Site::快捷: return "198.51.100.17";
    case Site::亚风: return "yafeng.example.com:8088";
    case Site::飞康达: return "203.0.113.29";
    case Site::德邦: return "www.deppon.com";
    case Site::新邦: return "www.xbwl.cn";
    case Site::中诚: return "192.0.2.43";
    case Site::中诚官网: return "zhongcheng.example.com";
    case Site::EMS: return "www.ems.com.cn";
    case Site::DHL: return "www.cn.dhl.com";
    case Site::TNT: return "www.tnt.com";
    case Site::中邮物流: return "www.cnpl.com.cn";
    case Site::中铁: return "zhongtie.example.com";
    case Site::星辰: return "xingchen.example.com";
    case Site::联邦国际: return "www.fedex.com";
    case Site::联邦国内: return "cndxp.apac.fedex.com";
    case Site::广东邮政: return "guangdong-post.example.com";
    case Site::查询网一: return "track1.example.com";
    case Site::查询网二: return "track2.example.com";
    case Site::Maker: return "tarvolin.example.com";
  }
  return "example.com";
}

Text& Override() {
  static Text value;
  return value;
}

}  // namespace

Text DefaultSiteHost(Site site) { return DefaultHost(site); }

Text SiteHost(Site site) {
  const Text& o = Override();
  return o.empty() ? Text(DefaultHost(site)) : o;
}

Text SiteRoot(Site site) { return "http://" + SiteHost(site); }

void SetSitesOverride(const Text& hostPort) { Override() = hostPort; }

void LoadSitesOverrideFromEnvironment() {
  if (const char* v = std::getenv(kSitesEnv); v != nullptr && *v != '\0') SetSitesOverride(v);
}

}  // namespace tv
