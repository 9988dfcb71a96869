// Further style-guide sections (tables, sliders, menus, fields, data display): each entry
// { id, group, title, render } is drawn under its group, in list order.
import { KIT_SECTIONS } from './kit_sections';
import type { DesignSection } from './section';

export const EXTRA_SECTIONS: DesignSection[] = [...KIT_SECTIONS];
