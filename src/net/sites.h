// Every host the program talks to, in one table. One override, a
// "host:port" from the command line or the environment variable
// TARVOLIN_SITES, points every site at another address; the courier sandbox
// uses it, so nothing on a development or CI machine talks to a real host.
#pragma once

#include "text/text.h"

namespace tv {

enum class Site {
  中通,         // site; its root is 中通's Referer
  天天,         // tracking server
  速尔,
  汇通,
  圆通,
  顺丰,
  快捷,         // server
  亚风,         // site on port 8088
  飞康达,       // tracking server
  德邦,
  新邦,
  中诚,         // tracking server
  中诚官网,     // public site, the Referer of 中诚's queries
  EMS,
  DHL,
  TNT,
  中邮物流,
  中铁,
  星辰,
  联邦国际,     // international site
  联邦国内,     // China site
  广东邮政,
  查询网一,     // the tracking-service site, first host (申通)
  查询网二,     // the tracking-service site, second host (韵达, 宅急送)
  Maker,        // the maker's site: welcome text, version file, home page
};

inline constexpr const char* kSitesEnv = "TARVOLIN_SITES";

// "host" or "host:port" of a site, the override applied.
Text SiteHost(Site site);
// The site's default, never overridden: the host that appears inside pages
// the site itself serves (速尔's start marker names its own host).
Text DefaultSiteHost(Site site);
// "http://" + SiteHost(site).
Text SiteRoot(Site site);

// Points every site at `hostPort`; an empty text removes the override.
void SetSitesOverride(const Text& hostPort);
// Reads TARVOLIN_SITES, if set, into the override.
void LoadSitesOverrideFromEnvironment();

}  // namespace tv
