#include "platform/forms/forms.h"

void TStrings::Add(const std::string& line) {
  lines_.push_back(line);
  if (OnChange) OnChange(Change::Added);
}

void TStrings::Clear() {
  lines_.clear();
  if (OnChange) OnChange(Change::Cleared);
}

TComponent::TComponent(TComponent* owner) : Owner(owner) {
  if (owner != nullptr) owner->owned_.push_back(this);
}

TComponent::~TComponent() {
  for (auto it = owned_.rbegin(); it != owned_.rend(); ++it) delete *it;
}
