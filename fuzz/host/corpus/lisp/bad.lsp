(a . b c)
)(
