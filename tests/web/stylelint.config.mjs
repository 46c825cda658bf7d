// stylelint over the pages' style (src/web/assets): stylelint-config-standard,
// less what the house style does otherwise. Run as ctest's web.lint.stylelint
// runs it; the config's package comes from build/web-tools (scripts/setup-web.sh).
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const tools = process.env.BREVINOR_WEB_TOOLS || path.join(here, '..', '..', 'build', 'web-tools');
const require = createRequire(path.join(tools, 'package.json'));

export default {
    extends: [require.resolve('stylelint-config-standard')],
    reportNeedlessDisables: true,
    rules: {
        // A rule is one line, its declarations side by side.
        'declaration-block-single-line-max-declarations': null,
        // Colours in six digits, as the palette of the PC's colours writes them.
        'color-hex-length': null,
        // The search box's links take their focus ring before their colour: the
        // two rules set different properties.
        'no-descending-specificity': null,
    },
};
