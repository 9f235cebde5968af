// The loadable module tvRender.tvx: everything comes from the tvrender
// library; its version script lets only the five entries out.
