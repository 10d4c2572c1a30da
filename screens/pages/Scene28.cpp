#include "screens/pages/Scene28.h"

namespace talvorinda {

const Captions Scene28::kCaptions = {" The end ", " Fin "};

bool Scene28::init() { return eng::Layer::init(); }

void Scene28::touchesBegan(const std::vector<eng::Touch>&) {}

void Scene28::menuCallback(eng::Ref*) {}

}  // namespace talvorinda
